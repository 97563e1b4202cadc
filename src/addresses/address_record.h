// A customer's address: thirteen fields in memory, one entry text in the address file. The packed
// text holds the fields surname first, each closed by ", ", so the file's order is the order of
// surnames; every screen, printout and letter reads the fields through UnpackAddress.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "addresses/address_fields.h"
#include "addresses/address_file.h"

namespace toolkit {
struct Toolkit;
}

namespace addresses {

inline constexpr std::string_view kSeparator = ", ";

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


}  // namespace addresses
