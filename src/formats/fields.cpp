/*
 * Reads and writes little-endian numbers and length-prefixed texts in place, in spans the caller
 * supplies. Positions are not checked, so the caller's span must cover the whole number, and a
 * text field needs at least its length byte.
 */
#include "formats/fields.h"

#include <algorithm>

namespace formats {

uint16_t GetWord(std::span<const uint8_t> bytes, size_t at) {
  return uint16_t(bytes[at] | bytes[at + 1] << 8);
}

void PutWord(std::span<uint8_t> bytes, size_t at, uint16_t value) {
  bytes[at] = uint8_t(value);
  bytes[at + 1] = uint8_t(value >> 8);
}

void PutLong(std::span<uint8_t> bytes, size_t at, uint32_t value) {
  // Low word first: 0x12345678 is stored as 78 56 34 12.
  PutWord(bytes, at, uint16_t(value));
  PutWord(bytes, at + 2, uint16_t(value >> 16));
}

std::string GetText(std::span<const uint8_t> field) {
  size_t length = std::min<size_t>(field[0], field.size() - 1);
  return std::string(field.begin() + 1, field.begin() + 1 + ptrdiff_t(length));
}

void PutText(std::span<uint8_t> field, std::string_view text) {
  size_t length = std::min(text.size(), field.size() - 1);
  field[0] = uint8_t(length);
  auto end = std::copy_n(text.begin(), length, field.begin() + 1);
  // Clears the rest, so nothing of a longer earlier text stays behind.
  std::fill(end, field.end(), uint8_t(0));
}

}  // namespace formats
