// Arbitrary bytes as the printer files a user may copy from anywhere: a driver description, a
// driver module with a band for it, and a printer configuration. What decodes must encode to the
// same bytes, and a band may not make more bytes than its module's resolution allows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/printer_configuration_format.h"
#include "formats/printer_driver_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  if (auto description = formats::DecodeDriverDescription(bytes)) {
    std::string encoded = formats::EncodeDriverDescription(*description);
    if (bytes.substr(0, encoded.size()) != encoded) std::abort();
  }

  if (size >= formats::kDriverModuleSize) {
    if (auto module = formats::DecodeDriverModule(bytes.substr(0, formats::kDriverModuleSize))) {
      if (formats::EncodeDriverModule(*module) != bytes.substr(0, formats::kDriverModuleSize)) std::abort();
      std::string_view band = bytes.substr(formats::kDriverModuleSize, 499);
      std::string out;
      formats::BandEncoder(*module).Encode(band, out);
      // Per head pass (ESC/P) or dot row (PCL): its commands and at most its dots with their overhead.
      const size_t dots = band.size() * module->DotsPerColumn(), rows = module->RowsPerBand();
      const size_t limit = module->language == formats::GraphicsLanguage::kEscP
                               ? (rows + module->passRows - 1) / module->passRows * (16 + dots * module->passRows / 8)
                               : 32 + rows * (2 * (dots + 7) / 8 + 16);
      if (out.size() > limit) std::abort();
    }
  }

  if (auto configuration = formats::DecodePrinterConfiguration(bytes)) {
    if (formats::EncodePrinterConfiguration(*configuration) != bytes.substr(0, formats::kPrinterConfigurationSize))
      std::abort();
  }
  return 0;
}
