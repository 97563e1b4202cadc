// The sender fields of a letter template: the owner's house name, street, postcode and town,
// telephone, e-mail, bank account and tax number, written into the letter body itself, where
// INSTALL (the house name) and the template tool put them and put them again.
//
// A field in a body line:
//   Bytes      Content
//   k + 1      0xFE ("prints nothing"), k the field's number (table kSenderFields): which field
//   1 .. n     the value, code page 437 text without code bytes; a fill byte 0xB1 stands for an
//              empty value
//   1          0xFE: the end of the field
// So a letter prints the value alone, and a template with a field prints the same in any program
// that reads templates.
//
// Invariants:
//   1. A value holds at least one byte, none of them 0xFE; at most its field's length.
//   2. A field is never directly preceded by another 0xFE (a {Nichts} right before it would be
//      read as part of its number).
//   3. Filling a line changes the bytes of its fields' values only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

struct SenderField {
  uint8_t number;
  const char* name;  // UTF-8, as the template tool names it; "[name]" stands in an unfilled field
  size_t length;     // the longest value, in characters
};
namespace sender {
inline constexpr uint8_t kHouse = 1, kStreet = 2, kPostcodeAndTown = 3, kTelephone = 4, kEmail = 5,
                         kBankAccount = 6, kTaxNumber = 7;
}
inline constexpr SenderField kSenderFields[] = {
    {sender::kHouse, "Haus", 29},  // as long as the house name of DOBRANA.KNF
    {sender::kStreet, "Straße", 30},
    {sender::kPostcodeAndTown, "PLZ Ort", 30},
    {sender::kTelephone, "Telefon", 25},
    {sender::kEmail, "E-Mail", 40},
    {sender::kBankAccount, "Bankverbindung", 60},
    {sender::kTaxNumber, "Steuernummer", 30},
};
const SenderField* FindSenderField(uint8_t number);
const SenderField* FindSenderField(std::string_view name);

// A field found in a line: its bytes are [begin, end), its value [valueBegin, end - 1).
struct SenderFieldAt {
  uint8_t number = 0;
  size_t begin = 0, valueBegin = 0, end = 0;
};
std::vector<SenderFieldAt> FindSenderFields(std::string_view line);
// The value a found field holds ("" for the fill that stands for an empty one).
std::string SenderFieldValue(std::string_view line, const SenderFieldAt& field);

// Whether a byte may stand in a value: it prints as itself (no placeholder, font, formula, fill or
// invisible code) and is no control character.
bool IsPlainValueByte(uint8_t byte);

// The bytes of a field holding `value` (code page 437, plain bytes only).
std::string EncodeSenderField(uint8_t number, std::string_view value);
// "[Straße]": what a field holds until the owner has filled it, in code page 437.
std::string UnfilledSenderValue(const SenderField& field);

// `line` with every field whose number `values` names holding that value; the rest unchanged.
std::string FillSenderFields(std::string_view line, const std::map<uint8_t, std::string>& values);

// The house's settings in formulas: a formula definition whose column 4 holds a setting's letter
// begins its text with the setting's number, which the template tool writes there:
//   U  Umsatzsteuer: 1 the invoices show the 7 % VAT in the gross amount, 0 the small-business
//      note that no VAT is charged; conditions such as "1=1" choose the lines
//   K  Kurtaxe: the tourist tax per person and night in euros (0: none), as in "1.5*{Personen}"
struct FormulaSetting {
  char letter;
  const char* name;  // UTF-8, as the template tool names it
};
namespace setting {
inline constexpr char kVat = 'U', kTouristTax = 'K';
}
inline constexpr FormulaSetting kFormulaSettings[] = {{setting::kVat, "Umsatzsteuer"},
                                                      {setting::kTouristTax, "Kurtaxe"}};
const FormulaSetting* FindFormulaSetting(char letter);
const FormulaSetting* FindFormulaSetting(std::string_view name);

// The number a setting's formula text begins with ("1.5" of "1.5*\x14"); none without one.
std::optional<std::string> SettingNumber(std::string_view formulaText);
// The text with that number replaced; none when it begins with none.
std::optional<std::string> WithSettingNumber(std::string_view formulaText, std::string_view number);

}  // namespace formats
