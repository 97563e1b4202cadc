// Arbitrary bytes as a screen buffer file, read for a display of 40 or 80 columns and 25, 43 or 50
// rows: no page gets more cells than the display holds, so restoring writes nothing beyond video
// memory, and what was read encodes to the bytes it came from.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/screen_buffer_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static constexpr size_t kColumns[] = {40, 80}, kRows[] = {25, 43, 50};
  const size_t pageBytes = kColumns[data[0] & 1] * kRows[(data[0] >> 1) % 3] * 2;
  const std::span<const uint8_t> bytes(data + 1, size - 1);
  const auto buffer = formats::DecodeScreenBuffer(bytes, pageBytes);
  if (!buffer) {
    if (bytes.size() >= formats::kScreenBufferHeadSize) __builtin_trap();
    return 0;
  }
  for (const std::vector<uint8_t>& page : buffer->pages)
    if (page.size() > pageBytes) __builtin_trap();
  const std::vector<uint8_t> again = formats::EncodeScreenBuffer(*buffer);
  if (again.size() > bytes.size() || !std::equal(again.begin(), again.end(), bytes.begin())) __builtin_trap();
  return 0;
}
