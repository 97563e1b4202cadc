/*
 * Converts a customer record to the packed line of the address file and back, and tidies telephone
 * numbers. Packing joins eleven fields and the salutation code in a fixed order, and unpacking
 * walks the same order with ExtractField, which hands its position from one field to the next. The
 * identifier travels beside the text, not in it. Nothing here checks a field for the separator, so
 * callers must keep it out before packing.
 */
#include "addresses/address_record.h"

#include <algorithm>

namespace addresses {
namespace {

constexpr size_t kMaxEntryCapacity = 255;  // a length-prefixed text

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The bound is tested before either character is read. A comma without a space behind it belongs
// to the field.
bool SeparatorAt(std::string_view text, size_t index) {
  return index + 1 < text.size() && text[index] == ',' && text[index + 1] == ' ';
}

}  // namespace

std::string TooLongMessage(const AddressRecord& record, size_t length) {
  return "Error: Address file entry for \"" + record.surname + "\" too long (" + std::to_string(length) +
         ">250) !";
}

bool PackAddress(const AddressRecord& record, FileEntry& entry) {
  std::string text;
  for (const std::string* field :
       {&record.surname, &record.firstName, &record.street, &record.postcodeAndTown,
        &record.telephonePrivate, &record.telephoneWork, &record.faxPrivate, &record.faxWork,
        &record.email, &record.www, &record.comments}) {
    text += *field;
    text += kSeparator;
  }
  text += record.salutationCode;
  text += kSeparator;
  // The cut takes the end of the text, so the last separators may be lost. A text of 251 to 255
  // characters stays whole but still makes the result false.
  if (text.size() > kMaxEntryCapacity) text.resize(kMaxEntryCapacity);
  entry.text = std::move(text);

  // The customer number text is ours, digits only; anything else counts as no number.
  const std::string& number = record.customerNumber;
  entry.identifier = 0;
  // Nine digits at most keep the value at or below 999999999, which fits 32 bits, so std::stol
  // cannot overflow. "007" gives 7; an empty text leaves 0.
  if (!number.empty() && number.size() <= 9 && std::all_of(number.begin(), number.end(), IsDigit))
    entry.identifier = CustomerNumber(std::stol(number));
  return entry.text.size() <= kMaxEntryText;
}

// With "Abel, Eva, " and position 0 the loop stops at 5, the comma counted from 1, and returns
// "Abel". The caller steps to 6, from where the next call returns "Eva".
std::string ExtractField(int& position, std::string_view packed) {
  const int start = position;
  const int length = int(packed.size());
  do {
    ++position;
    if (position > length) return {};
  } while (!SeparatorAt(packed, size_t(position - 1)));
  return std::string(packed.substr(size_t(start), size_t(position - 1 - start)));
}

bool UnpackAddress(const FileEntry& entry, AddressRecord& record) {
  // The order must match the list in PackAddress, or fields change places on the next save.
  std::string* const fields[] = {&record.surname,       &record.firstName,     &record.street,
                                 &record.postcodeAndTown, &record.telephonePrivate, &record.telephoneWork,
                                 &record.faxPrivate,    &record.faxWork,       &record.email,
                                 &record.www,           &record.comments};
  const std::string_view text = entry.text;
  const int length = int(text.size());
  int position = 0;
  for (std::string* field : fields) {
    *field = ExtractField(position, text);
    // The position stays on the comma behind the comments: the space is at text[position] and the
    // salutation code at text[position + 1], hence the length test below.
    if (field == &record.comments) break;
    if (position > length) return false;
    ++position;  // onto the space of the separator
  }
  if (position + 2 > length) return false;
  record.salutationCode = text[size_t(position + 1)];
  record.customerNumber = std::to_string(entry.identifier);
  return true;
}

void NormalisePhoneNumber(std::string& number) {
  if (number.size() < 2) return;
  // A number with a country code now begins with "00", so the test for a single leading zero
  // further down leaves its spaces alone.
  if (number[0] == '+') number.replace(0, 1, "00");

  // Text after the number (a word, a name) is set aside unchanged; the last character is not looked at.
  std::string tail;
  for (size_t i = 0; i + 1 < number.size(); ++i) {
    if (std::string_view(" ()-./0123456789").find(number[i]) == std::string_view::npos) {
      tail = number.substr(i);
      number.resize(i);
      break;
    }
  }
  std::replace(number.begin(), number.end(), '-', '/');
  auto count = [&](char c) { return std::count(number.begin(), number.end(), c); };
  const auto slashes = count('/');
  const bool brackets = count('(') + count(')') > 0;
  // Deletes the spaces from `from` on, keeping the last character.
  auto deleteSpacesFrom = [&](size_t from) {
    // Sparing the last character keeps the gap before a set-aside word: "030 12 3 Büro" becomes
    // "030/123 Büro".
    if (number.size() < 2 || from >= number.size() - 1) return;
    auto last = number.end() - 1;
    number.erase(std::remove(number.begin() + std::ptrdiff_t(from), last, ' '), last);
  };
  // Numbers with brackets, or without exactly one leading zero, keep their dots and spaces.
  // Otherwise dots count as spaces: "030.12.3" becomes "030/123".
  if (!brackets && number.size() >= 2 && number[0] == '0' && number[1] != '0') {
    std::replace(number.begin(), number.end(), '.', ' ');
    const auto spaces = count(' ');
    if (slashes == 0 && spaces > 0) {
      size_t first = number.find(' ');
      number[first] = '/';
      deleteSpacesFrom(first + 1);
    } else if (slashes == 1 && spaces > 0) {
      // The slash already divides the number: "030 / 12 3" becomes "030/123". With two or more
      // slashes the spaces stay.
      deleteSpacesFrom(0);
    }
  }
  number += tail;
}

}  // namespace addresses
