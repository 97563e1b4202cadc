// The fields of a customer's address in memory and the salutation texts of its code: plain values
// without the address file, so that the letters render from them with nothing below.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace addresses {

struct AddressRecord {
  std::string customerNumber;  // the identifier as decimal text; filled by UnpackAddress
  std::string firstName;
  std::string surname;
  char salutationCode = '1';   // "1" to "4"
  std::string street;
  std::string postcodeAndTown;
  std::string telephonePrivate;
  std::string telephoneWork;
  std::string faxPrivate;
  std::string faxWork;
  std::string email;
  std::string www;
  std::string comments;
};

// The salutations and letter openings by salutation code "1" to "4".
struct SalutationTexts {
  std::array<std::string_view, 4> salutation;
  std::array<std::string_view, 4> opening;
  std::array<std::string_view, 4> secondOpening;  // only a couple has one
};
inline constexpr SalutationTexts kSalutationTexts{
    {"Herrn", "Frau", "Herrn und Frau", "Familie"},
    {"Sehr geehrter Herr", "Sehr geehrte Frau", "Sehr geehrte Frau", "Sehr geehrte Familie"},
    {"", "", "Sehr geehrter Herr", ""},
};
// The texts of a code; empty for a character other than "1" to "4".
inline std::string_view SalutationText(const std::array<std::string_view, 4>& texts, char code) {
  return code >= '1' && code <= '4' ? texts[size_t(code - '1')] : std::string_view{};
}
inline std::string_view Salutation(char code) { return SalutationText(kSalutationTexts.salutation, code); }
inline std::string_view LetterOpening(char code) { return SalutationText(kSalutationTexts.opening, code); }
inline std::string_view SecondOpening(char code) { return SalutationText(kSalutationTexts.secondOpening, code); }

}  // namespace addresses
