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

uint32_t GetLong(std::span<const uint8_t> bytes, size_t at) {
  return uint32_t(GetWord(bytes, at)) | uint32_t(GetWord(bytes, at + 2)) << 16;
}

void PutLong(std::span<uint8_t> bytes, size_t at, uint32_t value) {
  PutWord(bytes, at, uint16_t(value));
  PutWord(bytes, at + 2, uint16_t(value >> 16));
}

std::string GetText(std::span<const uint8_t> bytes, size_t at, size_t size) {
  size_t length = std::min<size_t>(bytes[at], size - 1);
  return std::string(bytes.begin() + ptrdiff_t(at + 1), bytes.begin() + ptrdiff_t(at + 1 + length));
}

void PutText(std::span<uint8_t> bytes, size_t at, size_t size, std::string_view text) {
  size_t length = std::min(text.size(), size - 1);
  bytes[at] = uint8_t(length);
  std::copy_n(text.begin(), length, bytes.begin() + ptrdiff_t(at + 1));
  std::fill(bytes.begin() + ptrdiff_t(at + 1 + length), bytes.begin() + ptrdiff_t(at + size), uint8_t(0));
}

}  // namespace formats
