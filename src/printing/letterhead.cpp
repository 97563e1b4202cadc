#include "printing/letterhead.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "pc/cp437.h"
#include "pc/dos_files.h"
#include "printing/printer_rows.h"
#include "printing/tiff.h"
#include "toolkit/dialogs.h"
#include "toolkit/printer.h"
#include "toolkit/screen.h"

namespace printing {
namespace {

using namespace toolkit;

constexpr size_t kBandRoom = kBandBufferSize - kBandStart;

// A failure whose message goes to the screen's page 0 when the program ends with it.
pc::Failure FailOnPageZero(Toolkit& tk, int code, std::string message) {
  SetPage(tk, 0);
  return pc::Failure::InternalError(code, std::move(message) + "\r\n");
}

// Tells the user that the letterhead is wider than the printer's band and is cut.
void GraphicCutNotice(Toolkit& tk, std::string_view stem) {
  const std::string line1 = "Die Grafik " + std::string(stem) + ".TIF ist zu gro\xE1 f\x81r den Drucker";
  const std::string line2 = "und wird am rechten Rand abgeschnitten.";
  constexpr std::string_view kContinue = "Weiter mit beliebiger Taste !";
  Dialog dialog;
  dialog.place = {9, 15, std::max({line1.size(), line2.size(), kContinue.size()}) + 2};
  dialog.frame = {2, ColourTable[kWhite], ColourTable[kRed]};
  dialog.background = kRed;
  dialog.lines = {DialogLine::Centred(10, line1, kWhite), DialogLine::Centred(11, line2, kWhite),
                  DialogLine::Centred(13, std::string(kContinue))};
  dialog.beep = true;
  ShowMessage(tk, dialog);
}

// The whole file; nothing when it cannot be opened, nothing with `failure` set when it cannot be
// read.
std::optional<std::string> ReadDriverFile(pc::DosFiles& files, const std::string& name,
                                          std::optional<pc::Failure>& failure) {
  std::string bytes;
  std::string_view operation;
  int error = files.TryRead(name, bytes, &operation);
  if (error == 0) return bytes;
  if (operation != "open") failure = pc::Failure::FileOperation(error, operation, files.NameForMessages(name));
  return std::nullopt;
}

// Eight bytes as one word, the first in the low byte, and back.
uint64_t Load64(const uint8_t* p) {
  uint64_t x;
  std::memcpy(&x, p, sizeof x);
  if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
  return x;
}

void Store64(uint8_t* p, uint64_t x) {
  if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
  std::memcpy(p, &x, sizeof x);
}

// Byte j of word k goes to byte k of word j: pairs of bytes, of two bytes, then of four change
// places.
void Transpose(std::array<uint64_t, 8>& w) {
  const auto swap = [&w](size_t a, size_t b, unsigned shift, uint64_t mask) {
    const uint64_t t = ((w[a] >> shift) ^ w[b]) & mask;
    w[b] ^= t;
    w[a] ^= t << shift;
  };
  swap(0, 1, 8, 0x00FF00FF00FF00FFu), swap(2, 3, 8, 0x00FF00FF00FF00FFu);
  swap(4, 5, 8, 0x00FF00FF00FF00FFu), swap(6, 7, 8, 0x00FF00FF00FF00FFu);
  swap(0, 2, 16, 0x0000FFFF0000FFFFu), swap(1, 3, 16, 0x0000FFFF0000FFFFu);
  swap(4, 6, 16, 0x0000FFFF0000FFFFu), swap(5, 7, 16, 0x0000FFFF0000FFFFu);
  swap(0, 4, 32, 0x00000000FFFFFFFFu), swap(1, 5, 32, 0x00000000FFFFFFFFu);
  swap(2, 6, 32, 0x00000000FFFFFFFFu), swap(3, 7, 32, 0x00000000FFFFFFFFu);
}

}  // namespace

std::optional<std::string_view> DriverStem(uint8_t graphicsType) {
  switch (graphicsType) {
    case 1: return "EPSON8";
    case 2: return "EPSON24";
    case 3:
    case 4: return "HP";
    case 5: return "EPSONBJ";
    default: return std::nullopt;
  }
}

uint16_t PrintTif(GraphicsPrinter& g, const formats::PrinterDriverDescription& driver, uint16_t leftOffset,
                  std::string_view stem, std::optional<pc::Failure>& failure) {
  Toolkit& tk = g.tk;
  TiffImage image;
  // The reader answers a refused image; the letterhead cannot be printed without it.
  if (std::optional<pc::Failure> refused = OpenTiff(tk, stem, image)) {
    failure = std::move(refused);
    return 0;
  }
  uint16_t rowBits = 0, rows = 0;
  pc::Failure readFailure;
  int32_t handle = ReadTiffRegion(tk, g.xms, rowBits, rows, kTiffToEnd, kTiffToEnd, image, readFailure);
  if (handle == kTiffFailed) {
    failure = std::move(readFailure);
    return 0;
  }
  if (handle >= 0) handle = PrinterRows(g.xms, image, uint16_t(handle), rowBits, rows);
  if (handle < 0) {
    // Its message is written here, where the screen is as it was; the end has none of its own.
    SetPage(tk, 0);
    GotoXY(tk, 0, 22);
    tk.machine.WriteStandardOutput("Internal error in \"PrintTif\" (GrafikIO).\r\n");
    failure = pc::Failure::InternalError(1, "");
    return 0;
  }
  const uint32_t pixels = rowBits;
  const uint32_t rowBytes = (pixels + 7) / 8;
  std::vector<uint8_t> dots(size_t(rowBytes) * rows);
  XmsBlockReader(g.xms, uint16_t(handle), uint32_t(dots.size())).Read(dots);
  XmsFree(g.xms, uint16_t(handle));
  image.file.host.Close();
  // Bits behind the last pixel of a row are no part of the picture.
  if (pixels % 8 != 0)
    for (uint32_t y = 0; y < rows; ++y) dots[y * rowBytes + rowBytes - 1] &= uint8_t(0xFF00 >> (pixels % 8));

  // The rows go across the paper, the bottom row first: what does not fit behind the left offset
  // is cut off at the right edge, and the band says how much was filled.
  const size_t offset = std::min<size_t>(leftOffset, kBandRoom);
  const size_t filled = std::min<size_t>(rows, kBandRoom - offset);
  if (filled < rows) GraphicCutNotice(tk, stem);

  if (formats::IsSent(driver.start)) {
    PrintText(tk, driver.start, true);
    if (PrinterStatus(tk) == kPrinterAborted) return 0;
  }
  // Byte column j of the rows that fit, the bottom row first, is the band of column j.
  std::vector<uint8_t> columns(size_t(rowBytes) * filled);
  for (size_t first = 0; first < filled; first += 8) {
    const size_t last = std::min(first + 8, filled);
    const auto row = [&](size_t k) { return &dots[size_t(rows - 1 - k) * rowBytes]; };
    size_t column = 0;
    if (last - first == 8)  // eight rows by eight columns in one move
      for (; column + 8 <= rowBytes; column += 8) {
        std::array<uint64_t, 8> block;
        for (size_t k = 0; k < 8; ++k) block[k] = Load64(row(first + k) + column);
        Transpose(block);
        for (size_t j = 0; j < 8; ++j) Store64(&columns[(column + j) * filled + first], block[j]);
      }
    for (; column < rowBytes; ++column)
      for (size_t k = first; k < last; ++k) columns[column * filled + k] = row(k)[column];
  }
  pc::Memory& memory = tk.machine.memory();
  const std::vector<uint8_t> blank(kBandBufferSize, 0);
  memory.Write(kBandBuffer, blank.data(), blank.size());
  const pc::FarPtr bandAt{kBandBuffer.segment, uint16_t(kBandBuffer.offset + kBandStart + offset)};
  uint32_t bands = 0;
  for (uint32_t column = 0; column < rowBytes; ++column) {
    memory.Write(bandAt, &columns[column * filled], filled);
    pc::Registers r;
    r.dx = tk.printer.current;
    r.ds = kBandBuffer.segment;
    r.si = kBandBuffer.offset;
    r.di = uint16_t(offset + filled);
    tk.machine.Interrupt(kDriverInterrupt, r);
    ++bands;
    // An abort in the not-ready dialog ends the graphic, instead of asking again for every band.
    if (PrinterStatus(tk) == kPrinterAborted) break;
  }
  if (formats::IsSent(driver.end) && PrinterStatus(tk) != kPrinterAborted) PrintText(tk, driver.end, true);
  return uint16_t(bands * 3 / 2);
}

Printout PrintGraphic(GraphicsPrinter& g, std::string_view stem, uint16_t leftOffset, uint16_t linesBefore,
                      uint8_t graphicsType, uint8_t pageLength) {
  Toolkit& tk = g.tk;
  const auto failed = [](pc::Failure failure) { return Printout{false, std::move(failure)}; };
  if (!tk.machine.files().Exists(std::string(stem) + ".TIF") || graphicsType == 0) return {};
  if (graphicsType > kHighestGraphicsType)
    return failed(FailOnPageZero(tk, 3, "Error: Printer type is set to " + std::to_string(graphicsType) + ": unknown type !"));
  const std::string driverStem(*DriverStem(graphicsType));
  // The driver files answer their read failures; a printout without its driver cannot go on.
  std::optional<pc::Failure> failure;
  std::optional<std::string> description = ReadDriverFile(tk.machine.files(), driverStem + ".DRV", failure);
  if (failure) return failed(std::move(*failure));
  if (!description)
    return failed(FailOnPageZero(tk, 4, "Error: Printer-driver " + std::to_string(graphicsType) + " (\"" +
                                            driverStem + ".DRV\") not detected !"));
  std::optional<formats::PrinterDriverDescription> driver = formats::DecodeDriverDescription(*description);
  if (!driver)
    return failed(FailOnPageZero(tk, 11, "Fatal Error:  Printer-driver file is corrupt !\r\nFile: " +
                                             pc::Utf8ToCp437(tk.machine.files().NameForMessages(driverStem + ".DRV"))));
  pc::Failure codeFailure;
  const int loaded = LoadDriverCode(tk, g.drivers, driverStem + ".OVL", kDriverInterrupt, &codeFailure);
  if (loaded == kDriverReadFailed) return failed(std::move(codeFailure));
  if (loaded != kDriverInstalled)
    return failed(FailOnPageZero(tk, 5, "Error installing \"" + driverStem + ".OVL\" printer-driver routine !"));

  uint32_t lines = linesBefore;
  SetPrinterStatus(tk, kPrinterDone);  // what an earlier printout left is no answer for this one
  for (uint16_t i = 0; i < linesBefore && PrinterStatus(tk) != kPrinterAborted; ++i) PrintLine(tk, "", true);
  if (PrinterStatus(tk) != kPrinterAborted) lines += PrintTif(g, *driver, leftOffset, stem, failure);
  UnloadDriverCode(tk, g.drivers, kDriverInterrupt);
  if (failure) return failed(std::move(*failure));
  if (PrinterStatus(tk) == kPrinterAborted) return {};

  if (formats::IsSent(driver->reverse)) {
    for (uint32_t i = 0; i < lines; ++i) {
      PrintText(tk, driver->reverse, false);
      if (PrinterStatus(tk) == kPrinterAborted) break;
    }
    return {};
  }
  while (++lines <= pageLength) {
    PrintLine(tk, "", true);
    if (PrinterStatus(tk) == kPrinterAborted) return {};
  }
  return {true, std::nullopt};
}

}  // namespace printing
