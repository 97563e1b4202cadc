// The screen buffer file "#SCRBUF#.n": video pages saved under a window, with the cursors of all
// eight pages, read back when the window closes.
//
//   offset  size                              field
//   0       1                                 page mask: bit i set, page i is stored
//   1       16                                pages 0..7 in turn: cursor column, cursor row
//   17      rows × columns × 2 per stored page  the cells (character, attribute) of each stored
//                                             page, in ascending page order
//
// The page size is not stored: a file is read back on the display that wrote it. A file shorter
// than its pages gives back the cells it holds.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace formats {

inline constexpr size_t kScreenBufferHeadSize = 17;
inline constexpr int kScreenBufferPages = 8;

struct ScreenCursor {
  uint8_t column = 0;
  uint8_t row = 0;
};

struct ScreenBuffer {
  uint8_t pageMask = 0;
  std::array<ScreenCursor, kScreenBufferPages> cursors{};
  std::array<std::vector<uint8_t>, kScreenBufferPages> pages;  // the cells of each page in the mask
};

// The head, then the cells of each page in the mask as the record holds them.
std::vector<uint8_t> EncodeScreenBuffer(const ScreenBuffer& buffer);
// Pages of `pageBytes` cells each; none when the head is not whole. A page the bytes hold only in
// part, or not at all, has the cells there are.
std::optional<ScreenBuffer> DecodeScreenBuffer(std::span<const uint8_t> bytes, size_t pageBytes);
// The longest file that DecodeScreenBuffer reads from.
inline constexpr size_t MaxScreenBufferSize(size_t pageBytes) {
  return kScreenBufferHeadSize + kScreenBufferPages * pageBytes;
}

// "#SCRBUF#." and the number in decimal.
std::string ScreenBufferFileName(uint8_t number);

}  // namespace formats
