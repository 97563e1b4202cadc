// A customer's address: thirteen fields in memory, one entry text in the address file. The packed
// text holds the fields surname first, each closed by ", ", so the file's order is the order of
// surnames; every screen, printout and letter reads the fields through UnpackAddress.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "addresses/address_file.h"

namespace toolkit {
struct Toolkit;
}

namespace addresses {

inline constexpr std::string_view kSeparator = ", ";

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

// The packed text (cut to 255 characters) and the identifier from the customer number text.
// False when the text is longer than the address file takes; the engine refuses such an entry.
bool PackAddress(const AddressRecord& record, FileEntry& entry);
// The same, writing the "too long" line to the screen when it fails.
bool PackAddress(toolkit::Toolkit& tk, const AddressRecord& record, FileEntry& entry);
// The line PackAddress writes for a packed text of `length` characters.
std::string TooLongMessage(const AddressRecord& record, size_t length);

// Splits an entry into the fields. On failure (fewer than twelve separators) the fields read so
// far are set and the others keep their earlier contents.
bool UnpackAddress(const FileEntry& entry, AddressRecord& record);

// The field that begins behind `position` (counted from 1, 0 before the first character); leaves
// `position` on the comma of its separator, or behind the text with an empty field when none follows.
std::string ExtractField(int& position, std::string_view packed);

// Cleans up a telephone or fax number after editing: "030 12 3" becomes "030/123".
void NormalisePhoneNumber(std::string& number);

// Edits a field at the cursor until it holds no separator, then trims its spaces. The key that
// ended the edit is read afterwards with LastKey.
void CheckSeparator(toolkit::Toolkit& tk, std::string& text, uint8_t maxLength);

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
// The texts of a code; empty for a character other than "1" to "4". Inline: the letters render
// with them without the address file.
inline std::string_view SalutationText(const std::array<std::string_view, 4>& texts, char code) {
  return code >= '1' && code <= '4' ? texts[size_t(code - '1')] : std::string_view{};
}
inline std::string_view Salutation(char code) { return SalutationText(kSalutationTexts.salutation, code); }
inline std::string_view LetterOpening(char code) { return SalutationText(kSalutationTexts.opening, code); }
inline std::string_view SecondOpening(char code) { return SalutationText(kSalutationTexts.secondOpening, code); }

}  // namespace addresses
