// Arbitrary bytes as a letter template: read as the program reads a .APT file and rendered for a
// stay with a customer. The first three bytes are the margin, the print width and the page length
// of the printer profile, the rest is the file. Nothing may crash, hang or read or write past a
// buffer; a template that reads encodes back to the same bytes, and rendered without the customer
// the letter is the same up to where it first needs one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "addresses/address_fields.h"
#include "formats/template_format.h"
#include "letters/template_letter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 3, size - 3);

  formats::TemplateDecoding decoded = formats::DecodeTemplate(bytes);
  if (decoded.error == formats::TemplateError::kNone && formats::EncodeTemplate(decoded.letterTemplate) != bytes)
    std::abort();

  addresses::AddressRecord couple;
  couple.firstName = "Anna";
  couple.surname = "Berg";
  couple.salutationCode = '3';
  couple.street = "Hauptstr. 1";
  couple.email = "anna@berg.de";
  formats::ReservationRecord stay;
  stay.arrival = {5, 3, 0, 1997};
  stay.departure = {12, 3, 0, 1997};
  stay.p = '2';
  stay.flat = char(data[0] % 12 + '0' - 1);
  formats::PrinterConfiguration settings = formats::DefaultPrinterConfiguration();
  formats::PrinterProfile profile = settings.profiles[0];
  profile.margin = data[0];
  profile.width = data[1];
  profile.pageLength = data[2];
  profile.fonts[0].command.Set("\x1B" "E");
  settings.phones[0].Set("0123/456");

  letters::TemplateReading reading = letters::ReadTemplate(bytes, profile.width);
  if (reading.failure != letters::TemplateFailure::kNone) return 0;
  const formats::DateRecord today{5, 3, 0, 1997};
  letters::RenderedLetter with = letters::RenderLetter({reading.letter, stay, &couple, profile, settings.phones, today});
  letters::RenderedLetter without = letters::RenderLetter({reading.letter, stay, nullptr, profile, settings.phones, today});
  if (without.steps.size() > with.steps.size() + 1) std::abort();
  for (size_t i = 0; i + 1 < without.steps.size(); ++i)
    if (!(without.steps[i] == with.steps[i])) std::abort();
  return 0;
}
