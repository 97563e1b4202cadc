// PrintLetter of an invoice with the largest letterhead the band buffer takes (480 rows × 1200
// pixel columns, LZW) to a file port, for each driver, beside libtiff decoding the same image
// alone; the letterhead alone (PrintGraphic), also to a port that keeps the bytes in memory, and
// the host's writes of its bytes alone; and the invoice without graphic (99 lines, 28 formulas).
// Compare the medians' CPU time: the letterhead should cost at most twice libtiff's decoding, the
// letter without it 1 ms.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "addresses/address_record.h"
#include "formats/printer_configuration_format.h"
#include "formats/printer_driver_format.h"
#include "formats/template_format.h"
#include "pc/testing.h"
#include "printing/print_letter.h"
#include "toolkit/start.h"
#include "toolkit/toolkit.h"

namespace {

constexpr uint32_t kWidth = 1200, kLength = 480;
constexpr int kInkJet = 5;  // the graphics type of EPSONBJ

void Write(const std::string& name, const std::string& bytes) { std::ofstream(name, std::ios::binary) << bytes; }

// The data directory of every benchmark: created once, the current directory from then on.
struct Office {
  Office() {
    char pattern[] = "/tmp/dobrana-letter-bench-XXXXXX";
    directory = mkdtemp(pattern);
    std::filesystem::current_path(directory);
    for (const char* stem : {"EPSON8", "EPSON24", "EPSONBJ", "HP"}) {
      Write(std::string(stem) + ".DRV", formats::EncodeDriverDescription(*formats::StandardDriverDescription(stem)));
      Write(std::string(stem) + ".OVL",
            formats::EncodeDriverCode(formats::EncodeDriverModule(*formats::StandardDriverModule(stem))));
    }
    WriteLetterhead("RECHNUNG.TIF");  // the invoice's letterhead; OHNE.APT has none
    WriteInvoice("RECHNUNG.APT");
    WriteInvoice("OHNE.APT");
  }
  ~Office() { std::filesystem::remove_all(directory); }

  static void WriteLetterhead(const std::string& path) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kLength);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
    std::vector<uint8_t> row(kWidth / 8);
    for (uint32_t y = 0; y < kLength; ++y) {
      std::fill(row.begin(), row.end(), 0);
      // A frame, lettering-like strokes and a filled block: runs of ink and of paper.
      for (uint32_t x = 0; x < kWidth; ++x) {
        bool ink = y < 6 || y >= kLength - 6 || x < 6 || x >= kWidth - 6 || ((x / 9 + y / 13) % 5 == 0 && y % 40 < 28) ||
                   (x > 900 && x < 1100 && y > 100 && y < 300);
        if (ink) row[x / 8] |= uint8_t(0x80 >> (x % 8));
      }
      TIFFWriteScanline(tiff, row.data(), y, 0);
    }
    TIFFClose(tiff);
  }

  // 99 lines with placeholders and every formula used, 28 formulas.
  static void WriteInvoice(const std::string& path) {
    formats::LetterTemplate t;
    for (size_t i = 0; i < formats::kTemplateBodyLines; ++i) {
      std::string line = "\x01 \x03 \x04, \x05 \x06 Tage \x11 Preis ";
      line += char(formats::kFirstFormulaCode + i % 28);
      line += " \x0A.\x0B.\x0C";
      t.body[i] = line;
    }
    t.formulaCountLine = "28";
    for (int k = 0; k < 28; ++k)
      t.formulaLines.push_back(formats::EncodeFormulaDefinition({8, 0, "\x12*\x11+\x13-" + std::to_string(k) + "/3"}));
    Write(path, formats::EncodeTemplate(t));
  }

  std::string directory;
};

Office& TheOffice() {
  static Office office;
  return office;
}

// A user who answers with a key whenever the program waits for one: the ink jet's letters stop
// for the sheet to be put back.
class AnsweringFront : public pc::ScriptedFront {
 public:
  using ScriptedFront::ScriptedFront;
  std::optional<pc::InputEvent> Poll(std::chrono::milliseconds timeout) override {
    if (Pending() == 0 && timeout >= kWaiting) QueueKey(pc::KeyPress{' ', 0x39});
    return ScriptedFront::Poll(timeout);
  }
};

struct LetterRun {
  LetterRun(uint8_t graphicsType, bool filePort) : pc(Profile(filePort)) {
    toolkit::InitialiseToolkit(tk);
    xms = printing::XmsInit(pc.machine);
    std::filesystem::remove("ADRESSEN.DAT");
    addressFile.emplace(pc.machine.files(), "ADRESSEN.DAT");
    addressFile->Init();
    addresses::AddressRecord customer;
    customer.firstName = "Anna";
    customer.surname = "Berg";
    customer.salutationCode = '2';
    customer.street = "Hauptstr. 1";
    customer.postcodeAndTown = "12345 Dorf";
    addresses::FileEntry entry;
    addresses::PackAddress(customer, entry);
    addressFile->AddEntry(entry);
    stay.customerNumber = std::to_string(entry.identifier);
    stay.arrival = {5, 3, 0, 1997};
    stay.departure = {19, 3, 0, 1997};
    stay.price = 85;
    stay.extraAmount = 60;
    stay.flat = '2';
    formats::PrinterConfiguration printers = formats::DefaultPrinterConfiguration();
    printers.profiles[0].graphicsType = graphicsType;
    printers.profiles[0].pageLength = 99;
    printers.profiles[0].width = 80;
    Write("DRUCKER.KNF", formats::EncodePrinterConfiguration(printers));
  }
  // The file port, or a port that keeps the bytes in memory (what the printing costs without the
  // host's writes).
  static pc::HardwareProfile Profile(bool filePort) {
    const std::string directory = TheOffice().directory;  // the PC starts in it
    pc::HardwareProfile profile = pc::testing::TestProfile();
    if (filePort) profile.printers = {pc::PrinterPort{directory + "/LPT1.PRN"}};
    return profile;
  }

  pc::testing::BasicScriptedPc<AnsweringFront> pc;
  toolkit::Toolkit tk{pc.machine};
  printing::XmsAccess xms;
  printing::PrinterDriverLayer drivers;
  printing::GraphicsPrinter g{tk, xms, drivers};
  std::optional<addresses::AddressFile> addressFile;
  reservations::ReservationRecord stay;
};

// Ready for the next iteration, outside the timing: the file port's file emptied, or the bytes a
// port in memory kept taken (their size per printout as a counter).
void ResetPort(benchmark::State& state, LetterRun& run, bool filePort, size_t& printed) {
  state.PauseTiming();
  if (filePort)
    std::filesystem::resize_file("LPT1.PRN", 0);
  else
    printed = run.pc.machine.printerJobs().TakeCapture(0).size();
  state.ResumeTiming();
}

void PrintLetterWithLetterhead(benchmark::State& state, uint8_t type, bool filePort) {
  LetterRun run(type, filePort);
  size_t printed = 0;
  for (auto _ : state) {
    bool done = bool(printing::PrintLetter(run.g, *run.addressFile, "RECHNUNG", run.stay, 2));
    benchmark::DoNotOptimize(done);
    ResetPort(state, run, filePort, printed);
  }
  if (!filePort) state.counters["printer_kb"] = double(printed) / 1024;
}

// The letterhead alone, without the letter's text.
void PrintLetterhead(benchmark::State& state, uint8_t type, bool filePort) {
  LetterRun run(type, filePort);
  size_t printed = 0;
  for (auto _ : state) {
    bool sheetOut = bool(printing::PrintGraphic(run.g, "RECHNUNG", 0, 0, type, 99));
    benchmark::DoNotOptimize(sheetOut);
    ResetPort(state, run, filePort, printed);
  }
  if (!filePort) state.counters["printer_kb"] = double(printed) / 1024;
}

// What the host alone costs for the file port of a letterhead: its bytes appended to the file in
// pieces of 64 KiB, as the port writes them, the file opened and closed once.
void WriteLetterheadBytes(benchmark::State& state, uint8_t type) {
  std::string bytes;
  {
    LetterRun run(type, false);
    printing::PrintGraphic(run.g, "RECHNUNG", 0, 0, type, 99);
    bytes = run.pc.machine.printerJobs().TakeCapture(0);
  }
  // DOBRANA_LETTERHEAD_DUMP=directory keeps each driver's bytes there, to compare them with cmp
  // before and after a change of the printing.
  if (const char* dump = std::getenv("DOBRANA_LETTERHEAD_DUMP"))
    std::ofstream(std::string(dump) + "/LETTERHEAD-" + std::to_string(type) + ".PRN", std::ios::binary) << bytes;
  constexpr size_t kPiece = 64 * 1024;
  for (auto _ : state) {
    int fd = ::open("LPT1.PRN", O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    for (size_t at = 0; at < bytes.size(); at += kPiece)
      if (::write(fd, bytes.data() + at, std::min(kPiece, bytes.size() - at)) < 0) state.SkipWithError("write");
    ::close(fd);
    state.PauseTiming();
    std::filesystem::resize_file("LPT1.PRN", 0);
    state.ResumeTiming();
  }
}

void PrintLetterWithoutGraphic(benchmark::State& state, bool filePort) {
  LetterRun run(1, filePort);
  for (auto _ : state) {
    bool done = bool(printing::PrintLetter(run.g, *run.addressFile, "OHNE", run.stay, 2));
    benchmark::DoNotOptimize(done);
  }
}

void LibtiffDecodesTheLetterhead(benchmark::State& state) {
  TheOffice();
  TIFFSetWarningHandler(nullptr);
  for (auto _ : state) {
    TIFF* tif = TIFFOpen("RECHNUNG.TIF", "r");
    const tmsize_t stripSize = TIFFStripSize(tif);
    const uint32_t strips = TIFFNumberOfStrips(tif);
    std::unique_ptr<uint8_t[]> image(new uint8_t[size_t(stripSize) * strips]);
    for (uint32_t s = 0; s < strips; ++s)
      TIFFReadEncodedStrip(tif, s, image.get() + size_t(s) * size_t(stripSize), stripSize);
    benchmark::DoNotOptimize(image.get());
    TIFFClose(tif);
  }
}

const bool registered = [] {
  benchmark::RegisterBenchmark("Libtiff/DecodeLetterhead", LibtiffDecodesTheLetterhead)->Unit(benchmark::kMicrosecond);
  // The ink jet's module is the 24-pin one; its letters stop for the sheet to be put back.
  for (bool filePort : {true, false}) {
    const std::string port = filePort ? "FilePort" : "MemoryPort";
    for (auto [type, stem] : {std::pair{1, "EPSON8"}, {2, "EPSON24"}, {4, "HP"}, {kInkJet, "EPSONBJ"}}) {
      benchmark::RegisterBenchmark(("PrintLetter/" + port + "/Letterhead/" + stem).c_str(),
                                   [type = type, filePort](benchmark::State& s) {
                                     PrintLetterWithLetterhead(s, uint8_t(type), filePort);
                                   })
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("PrintGraphic/" + port + "/" + stem).c_str(),
                                   [type = type, filePort](benchmark::State& s) {
                                     PrintLetterhead(s, uint8_t(type), filePort);
                                   })
          ->Unit(benchmark::kMicrosecond);
      if (filePort)
        benchmark::RegisterBenchmark(("FileWritesAlone/" + std::string(stem)).c_str(),
                                     [type = type](benchmark::State& s) { WriteLetterheadBytes(s, uint8_t(type)); })
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark(("PrintLetter/" + port + "/WithoutGraphic").c_str(),
                                 [filePort](benchmark::State& s) { PrintLetterWithoutGraphic(s, filePort); })
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
