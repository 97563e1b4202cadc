/*
 * Turns saved video pages and their cursors into bytes and back. Both directions walk the pages in
 * ascending order and test the same mask through Stored, so the mask alone tells which page a
 * block of cells belongs to.
 */
#include "formats/screen_buffer_format.h"

#include <algorithm>

namespace formats {
namespace {

bool Stored(uint8_t mask, size_t page) { return (mask >> page) & 1u; }

}  // namespace

std::vector<uint8_t> EncodeScreenBuffer(const ScreenBuffer& buffer) {
  std::vector<uint8_t> bytes(kScreenBufferHeadSize);
  bytes[0] = buffer.pageMask;
  for (size_t page = 0; page < kScreenBufferPages; ++page) {
    bytes[1 + 2 * page] = buffer.cursors[page].column;
    bytes[2 + 2 * page] = buffer.cursors[page].row;
  }
  for (size_t page = 0; page < kScreenBufferPages; ++page)
    if (Stored(buffer.pageMask, page)) bytes.insert(bytes.end(), buffer.pages[page].begin(), buffer.pages[page].end());
  return bytes;
}

std::optional<ScreenBuffer> DecodeScreenBuffer(std::span<const uint8_t> bytes, size_t pageBytes) {
  if (bytes.size() < kScreenBufferHeadSize) return std::nullopt;
  ScreenBuffer buffer;
  buffer.pageMask = bytes[0];
  for (size_t page = 0; page < kScreenBufferPages; ++page)
    buffer.cursors[page] = ScreenCursor{bytes[1 + 2 * page], bytes[2 + 2 * page]};
  size_t offset = kScreenBufferHeadSize;
  for (size_t page = 0; page < kScreenBufferPages; ++page) {
    if (!Stored(buffer.pageMask, page)) continue;
    // Both ends are clamped, so a short file yields a partial or empty page. With 4000-byte pages
    // and mask 5 (pages 0 and 2), page 2 starts at 4017, and a 5000-byte file gives it 983 bytes.
    const size_t from = std::min(offset, bytes.size()), to = std::min(offset + pageBytes, bytes.size());
    buffer.pages[page].assign(bytes.begin() + ptrdiff_t(from), bytes.begin() + ptrdiff_t(to));
    offset += pageBytes;
  }
  return buffer;
}

std::string ScreenBufferFileName(uint8_t number) { return "#SCRBUF#." + std::to_string(number); }

}  // namespace formats
