// The template tool's text readers on any input, which is taken both as a text and as a file:
// an accepted text gives a file whose text reads back to the same bytes, and a file whose text is
// accepted is written back byte for byte.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "formats/printer_configuration_format.h"
#include "formats/template_format.h"
#include "tools/vorlage/printer_text.h"
#include "tools/vorlage/template_text.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// The bytes of a template, shown and read back.
void TemplateRoundTrip(const std::string& bytes) {
  formats::TemplateDecoding decoding = formats::DecodeTemplate(bytes);
  Check(decoding.error == formats::TemplateError::kNone);
  auto read = vorlage::ReadTemplateText(vorlage::ShowTemplate(decoding.letterTemplate));
  Check(std::holds_alternative<formats::LetterTemplate>(read));
  Check(formats::EncodeTemplate(std::get<formats::LetterTemplate>(read)) == bytes);
}

void PrinterRoundTrip(const formats::PrinterConfiguration& configuration) {
  auto read = vorlage::ReadPrinterConfigurationText(vorlage::ShowPrinterConfiguration(configuration));
  Check(std::holds_alternative<formats::PrinterConfiguration>(read));
  Check(formats::EncodePrinterConfiguration(std::get<formats::PrinterConfiguration>(read)) ==
        formats::EncodePrinterConfiguration(configuration));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);

  auto asTemplateText = vorlage::ReadTemplateText(input);
  if (auto* t = std::get_if<formats::LetterTemplate>(&asTemplateText)) TemplateRoundTrip(formats::EncodeTemplate(*t));

  formats::TemplateDecoding asTemplate = formats::DecodeTemplate(input);
  if (asTemplate.error == formats::TemplateError::kNone &&
      std::holds_alternative<formats::LetterTemplate>(
          vorlage::ReadTemplateText(vorlage::ShowTemplate(asTemplate.letterTemplate)))) {
    TemplateRoundTrip(std::string(input));
  }

  auto asPrinterText = vorlage::ReadPrinterConfigurationText(input);
  if (auto* c = std::get_if<formats::PrinterConfiguration>(&asPrinterText)) PrinterRoundTrip(*c);

  std::optional<formats::PrinterConfiguration> asPrinter = formats::DecodePrinterConfiguration(input);
  if (asPrinter && std::holds_alternative<formats::PrinterConfiguration>(
                       vorlage::ReadPrinterConfigurationText(vorlage::ShowPrinterConfiguration(*asPrinter)))) {
    PrinterRoundTrip(*asPrinter);
  }
  return 0;
}
