/*
 * Pins down the byte layout of a stored screen buffer with pages of four cells. A head of 17
 * bytes, the page mask and eight column and row pairs, is followed without gaps by the cells of
 * each page whose mask bit is set. The page size is an argument of the decoder, so it has to match
 * the number of cells each page was made with.
 */
#include "formats/screen_buffer_format.h"

#include <gtest/gtest.h>

#include <string>

namespace formats {
namespace {

std::vector<uint8_t> Cells(size_t count, uint8_t first) {
  std::vector<uint8_t> cells(count);
  for (size_t i = 0; i < count; ++i) cells[i] = uint8_t(first + i);
  return cells;
}

TEST(ScreenBufferFormat, HeadThenTheStoredPagesInAscendingOrder) {
  ScreenBuffer buffer;
  buffer.pageMask = 0b1010'0001;  // pages 0, 5 and 7
  buffer.cursors[0] = {5, 6};
  buffer.cursors[1] = {7, 8};
  buffer.cursors[7] = {79, 24};
  buffer.pages[0] = Cells(4, 0x10);
  buffer.pages[5] = Cells(4, 0x50);
  buffer.pages[7] = Cells(4, 0x70);
  buffer.pages[3] = Cells(4, 0x30);  // not in the mask: not written
  const std::vector<uint8_t> expected = {
      0xA1, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 79, 24,
      0x10, 0x11, 0x12, 0x13, 0x50, 0x51, 0x52, 0x53, 0x70, 0x71, 0x72, 0x73,
  };
  EXPECT_EQ(EncodeScreenBuffer(buffer), expected);

  std::optional<ScreenBuffer> back = DecodeScreenBuffer(expected, 4);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pageMask, 0xA1);
  EXPECT_EQ(back->cursors[7].column, 79);
  EXPECT_EQ(back->cursors[7].row, 24);
  EXPECT_EQ(back->cursors[1].row, 8);
  EXPECT_EQ(back->pages[5], Cells(4, 0x50));
  EXPECT_TRUE(back->pages[3].empty());
}

TEST(ScreenBufferFormat, AShortFileGivesTheCellsItHolds) {
  std::vector<uint8_t> bytes(kScreenBufferHeadSize, 0);
  // The mask announces pages 0 and 1, eight cells at four a page, but six follow: page 0 gets 1 to
  // 4, page 1 only 5 and 6.
  bytes[0] = 0b11;
  const std::vector<uint8_t> cells = Cells(6, 1);
  bytes.insert(bytes.end(), cells.begin(), cells.end());
  std::optional<ScreenBuffer> buffer = DecodeScreenBuffer(bytes, 4);
  ASSERT_TRUE(buffer);
  EXPECT_EQ(buffer->pages[0], Cells(4, 1));
  EXPECT_EQ(buffer->pages[1], Cells(2, 5));

  bytes.resize(kScreenBufferHeadSize);
  EXPECT_TRUE(DecodeScreenBuffer(bytes, 4)->pages[1].empty());
  // A head without cells still decodes; one byte less is refused.
  bytes.resize(kScreenBufferHeadSize - 1);
  EXPECT_FALSE(DecodeScreenBuffer(bytes, 4));
  EXPECT_EQ(MaxScreenBufferSize(4000), 17u + 8 * 4000);
  EXPECT_EQ(ScreenBufferFileName(12), "#SCRBUF#.12");
}

}  // namespace
}  // namespace formats
