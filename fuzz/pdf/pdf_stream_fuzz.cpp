// Arbitrary bytes as a printer byte stream: interpreted for both kinds of ESC/P head and drawn at
// a low resolution through the drawing code of the PDF. Nothing may crash, hang, or take memory
// the bytes cannot justify.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tools/pdf/drawing.h"
#include "tools/pdf/printer_stream.h"

// fontconfig keeps its caches of the installed fonts until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // fontconfig builds its caches once; they are not leaks of a single input.
  pdf::RenderSheet(pdf::InterpretPrinterStream("Aa\x1B" "E\xC9\xCD")[0], pdf::WholeSheet(10));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (pdf::Pins pins : {pdf::Pins::k9, pdf::Pins::k24}) {
    auto sheets = pdf::InterpretPrinterStream(bytes, pdf::PrinterOptions{pins});
    if (sheets.empty()) __builtin_trap();
    if (pins == pdf::Pins::k24) {
      for (size_t i = 0; i < sheets.size() && i < 4; ++i) pdf::RenderSheet(sheets[i], pdf::WholeSheet(10));
    }
  }
  return 0;
}
