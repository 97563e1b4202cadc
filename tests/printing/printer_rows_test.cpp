/*
 * Checks the step from a TIFF image in XMS to the one-bit rows a printer takes, where a set bit is
 * a dark dot. PrinterBlock reads an image built in memory with ReadTiffRegion, hands the block to
 * PrinterRows and copies the resulting rows out for the tests to compare. Darkness is tried on its
 * own, with image fields set by hand.
 */
#include <gtest/gtest.h>

#include "printing/printer_rows.h"
#include "tiff_builder.h"
#include "tiff_support.h"

namespace printing {
namespace {

using testing::Block;
using testing::EntryOf;
using testing::SmallBilevel;
using testing::TestTiff;
using testing::TiffPc;

// Reads the whole image, makes printer rows of it and copies them out.
Block PrinterBlock(TiffPc& run, TiffImage& image, int32_t* firstHandle = nullptr) {
  // Both start as the top left corner; after the read they hold the bits per row and the number of
  // rows.
  uint16_t x1 = 0, y1 = 0;
  pc::Failure failure;
  const int32_t handle = ReadTiffRegion(run.tk, run.xms, x1, y1, kTiffToEnd, kTiffToEnd, image, failure);
  EXPECT_NE(handle, kTiffFailed) << failure.message;
  if (firstHandle) *firstHandle = handle;
  Block block;
  block.rows = y1;
  block.rowBits = x1;
  // rowBits goes in as image bits and comes back as dots, 128 and 16 for 16 grey pixels, so the
  // buffer is sized only after this call.
  block.result = PrinterRows(run.xms, image, uint16_t(handle), block.rowBits, block.rows);
  block.bytes.resize(size_t(block.rowBits + 7) / 8 * block.rows);
  XmsLoad(run.xms, uint16_t(block.result), 0, block.bytes);
  XmsFree(run.xms, uint16_t(block.result));
  return block;
}

TEST(PrinterRows, BilevelRowsAreKeptOrInverted) {
  TiffPc run;
  TiffImage white = run.Parse(SmallBilevel().Build());
  int32_t read = 0;
  Block kept = PrinterBlock(run, white, &read);
  // White-is-zero rows already have dark as 1, so the block that was read is handed on under its
  // own handle.
  EXPECT_EQ(kept.result, read);
  EXPECT_EQ(kept.bytes, (std::vector<uint8_t>{0xF0, 0x0F, 0xAA, 0x55, 0x00, 0xFF, 0x81, 0x18}));

  TestTiff tiff = SmallBilevel();
  EntryOf(tiff, 256).values = {13};  // the last byte of a row has 5 pixels
  EntryOf(tiff, 262).values = {1};
  TiffPc other;
  TiffImage black = other.Parse(tiff.Build());
  const Block inverted = PrinterBlock(other, black);
  EXPECT_EQ(inverted.rowBits, 13);
  // 0x55 inverts to 0xAA, and clearing the 3 bits after the 13th pixel leaves 0xA8; likewise 0x18
  // gives 0xE7, then 0xE0.
  EXPECT_EQ(inverted.bytes, (std::vector<uint8_t>{0x0F, 0xF0, 0x55, 0xA8, 0xFF, 0x00, 0x7E, 0xE0}));
  EXPECT_EQ(XmsQueryFree(other.xms).totalKb, other.pc.machine.profile().xmsKilobytes);
}

TEST(PrinterRows, GreyBecomesAnOrderedPatternWithBlackAndWhiteExact) {
  // 16 × 8 grey (black is zero): columns 0..7 white, 8..11 black, 12..15 middle grey.
  TestTiff tiff;
  tiff.entries = {{256, 3, {16}}, {257, 3, {8}},  {258, 3, {8}},  {259, 3, {1}},  {262, 3, {1}},
                  {273, 4, {testing::kImageDataOffset}}, {277, 3, {1}}, {278, 3, {8}}, {279, 4, {128}}};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) tiff.imageData.push_back(x < 8 ? 255 : x < 12 ? 0 : 128);
  TiffPc run;
  TiffImage image = run.Parse(tiff.Build());
  const Block block = PrinterBlock(run, image);
  EXPECT_EQ(block.rowBits, 16);
  ASSERT_EQ(block.bytes.size(), 16u);
  int middleDots = 0;
  for (size_t y = 0; y < 8; ++y) {
    EXPECT_EQ(block.bytes[2 * y], 0x00);
    EXPECT_EQ(block.bytes[2 * y + 1] & 0xF0, 0xF0);
    middleDots += __builtin_popcount(block.bytes[2 * y + 1] & 0x0F);
  }
  EXPECT_EQ(middleDots, 16);  // half of the 32 pixels
}

TEST(PrinterRows, DarknessOfColoursAndPaletteEntries) {
  TiffPc run;
  TestTiff tiff = SmallBilevel();
  TiffImage rgb = run.Parse(tiff.Build());
  rgb.photometric = 2;
  rgb.bitsPerSample = {8, 8, 8};
  rgb.bitsPerPixel = 24;
  const uint8_t colours[] = {255, 0, 0, 255, 255, 255, 0, 0, 0};
  // Red weighs 0.299 in luminance, about 76 of 255, which leaves a darkness of 179.
  EXPECT_EQ(Darkness(rgb, colours, 0), 255 - 76);
  EXPECT_EQ(Darkness(rgb, colours, 1), 0);
  EXPECT_EQ(Darkness(rgb, colours, 2), 255);

  TiffImage palette = run.Parse(tiff.Build());
  palette.photometric = 3;
  palette.bitsPerSample = {4};
  palette.bitsPerPixel = 4;
  palette.colourMap.assign(48, 0xFFFF);  // every entry white but 1, which is black
  // The map holds 16 reds, 16 greens, then 16 blues, so entry 1 sits at 1, 17 and 33.
  palette.colourMap[1] = palette.colourMap[17] = palette.colourMap[33] = 0;
  const uint8_t indexes[] = {0x01, 0x0F};
  EXPECT_EQ(Darkness(palette, indexes, 0), 0);
  EXPECT_EQ(Darkness(palette, indexes, 1), 255);
  EXPECT_EQ(Darkness(palette, indexes, 3), 0);
}

}  // namespace
}  // namespace printing
