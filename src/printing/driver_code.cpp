/*
 * Puts a printer driver file to work on a software interrupt. LoadDriverCode checks the file,
 * decodes its module into an encoder and points the vector at a handler; RunDriver, called through
 * that handler, encodes one band and prints it; UnloadDriverCode clears the vector. A load refuses
 * a vector that is not null, so an unload has to come between two loads on the same interrupt.
 */
#include "printing/driver_code.h"

#include <string>

#include "pc/dos_files.h"
#include "toolkit/printer.h"

namespace printing {
namespace {

// The interrupt 8Ch routine: DX the port, DS:SI the band buffer, DI the band length.
void RunDriver(toolkit::Toolkit& tk, PrinterDriverLayer& layer, pc::Registers& r) {
  if (!layer.loaded) return;
  pc::Memory& memory = tk.machine.memory();
  // The band begins two bytes into the buffer and DI counts from there: SI 0 and DI 300 cover
  // offsets 2 to 301.
  const pc::FarPtr at{r.ds, uint16_t(r.si + 2)};
  const uint32_t output = kDriverOutput.Linear();
  // The band is read where it lies, unless it wraps in its segment or lies in the routine's buffer.
  std::string copy;
  std::string_view band;
  if (at.offset + r.di <= 0x10000 && at.Linear() + r.di <= pc::Memory::kSize &&
      (at.Linear() + r.di <= output || at.Linear() >= output + kDriverOutputSize)) {
    band = {reinterpret_cast<const char*>(memory.Linear(at.Linear())), r.di};
  } else {
    copy.resize(r.di);
    memory.Read(at, copy.data(), copy.size());
    band = copy;
  }

  // The routine prints on the port it is given; the program's choice is as before afterwards.
  const uint8_t selected = tk.printer.current;
  tk.printer.current = uint8_t(r.dx);
  // EncodeInto is told no buffer size, so the upper limit for the band is checked before anything
  // is written.
  if (layer.encoder->EncodedSizeLimit(band.size()) <= kDriverOutputSize) {
    const size_t count = layer.encoder->EncodeInto(band, reinterpret_cast<char*>(memory.Linear(output)));
    toolkit::PrintBytesInMemory(tk, kDriverOutput, count);
  } else {
    layer.bytes.clear();
    layer.encoder->Encode(band, layer.bytes);
    toolkit::PrintBytes(tk, layer.bytes);
  }
  tk.printer.current = selected;
}

}  // namespace

int LoadDriverCode(toolkit::Toolkit& tk, PrinterDriverLayer& layer, std::string_view fileName, uint8_t interrupt,
                   pc::Failure* failure) {
  pc::Memory& memory = tk.machine.memory();
  if (!memory.Vector(interrupt).IsNull()) return kDriverVectorInUse;
  pc::File file = tk.machine.files().Open(fileName, pc::File::Mode::Read);
  if (!file.IsOpen()) return kDriverFileMissing;
  const auto readFailed = [&] {
    if (failure) *failure = pc::Failure::FileOperation(file.error(), "read", file.path());
    return kDriverReadFailed;
  };
  std::optional<uint64_t> size = file.Size();
  if (!size) return readFailed();
  if (*size < 2) return kDriverFileTooShort;
  std::string bytes(*size, '\0');
  if (!file.ReadExactAt(0, bytes.data(), bytes.size())) return readFailed();
  file.Close();
  // The stated length leaves out the two bytes before the module: a file of 1002 bytes must give
  // 1000.
  if (*size != uint64_t(*formats::DriverCodeLength(bytes)) + 2) return kDriverLengthMismatch;
  std::optional<formats::DriverModule> module = formats::DecodeDriverModule(std::string_view(bytes).substr(2));
  if (!module) return kDriverLengthMismatch;

  if (!layer.encoder || layer.encoder->module() != *module) layer.encoder.emplace(*module);
  layer.loaded = true;
  // The handler holds references to tk and layer, so both must outlive its last call.
  if (layer.entry.IsNull())
    layer.entry = tk.machine.InstallHandler([&tk, &layer](pc::Registers& r) { RunDriver(tk, layer, r); });
  memory.SetVector(interrupt, layer.entry);
  return kDriverInstalled;
}

// The answer is taken before the vector is cleared, so a second unload gives false.
bool UnloadDriverCode(toolkit::Toolkit& tk, PrinterDriverLayer& layer, uint8_t interrupt) {
  pc::Memory& memory = tk.machine.memory();
  bool installed = !memory.Vector(interrupt).IsNull();
  memory.SetVector(interrupt, pc::FarPtr{});
  layer.loaded = false;
  return installed;
}

}  // namespace printing
