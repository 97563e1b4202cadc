// Every fixture decoded by libtiff and by the reader gives the same rows, for the whole image and
// for rectangles that start and end inside bytes.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tiff_support.h"

namespace printing {
namespace {

using testing::Block;
using testing::TiffPc;

// Rows stay empty when libtiff cannot open or decode the file, which the test checks before it
// compares anything.
struct Decoded {
  uint32_t width = 0, length = 0;
  uint32_t bitsPerPixel = 0;
  size_t rowBytes = 0;
  std::vector<uint8_t> rows;  // contiguous samples, rows of rowBytes
};

// Bits count from the left end of a row: bit 10 is in byte 1, shifted right by 5.
bool Bit(const uint8_t* row, uint64_t i) { return row[i / 8] >> (7 - i % 8) & 1; }
// Only sets bits, so the target has to start out as zeros.
void SetBit(uint8_t* row, uint64_t i) { row[i / 8] |= uint8_t(0x80 >> (i % 8)); }

// libtiff's strips, planes put together the way the reader delivers them: bit planes with the last
// plane first, wider samples in plane order.
Decoded DecodeWithLibtiff(const std::string& path) {
  Decoded d;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return d;
  uint16_t bits = 1, samples = 1, planar = 1;
  uint32_t rowsPerStrip = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &d.width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &d.length);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  // A file without this tag reports the largest 32-bit number, meaning one strip for the whole
  // image; without the cut to the image length, the rounding up to whole strips below would wrap
  // around.
  rowsPerStrip = std::min(rowsPerStrip, d.length);
  d.bitsPerPixel = uint32_t(bits) * samples;
  d.rowBytes = (size_t(d.width) * d.bitsPerPixel + 7) / 8;
  const uint32_t planes = planar == 2 ? samples : 1;
  // With separate planes a row of one plane holds only its own samples: 50 pixels of three 8-bit
  // samples take 50 bytes here and 150 in rowBytes.
  const size_t planeRowBytes = (size_t(d.width) * (planar == 2 ? bits : d.bitsPerPixel) + 7) / 8;
  const uint32_t stripsPerPlane = (d.length + rowsPerStrip - 1) / rowsPerStrip;
  std::vector<std::vector<uint8_t>> planeRows(planes, std::vector<uint8_t>(planeRowBytes * d.length));
  std::vector<uint8_t> strip(size_t(TIFFStripSize(tif)));
  for (uint32_t p = 0; p < planes; ++p)
    for (uint32_t s = 0; s < stripsPerPlane; ++s) {
      // Separate planes number their strips one plane after the other, all of plane 0 first, hence
      // the offset of p whole planes.
      const tmsize_t n = TIFFReadEncodedStrip(tif, p * stripsPerPlane + s, strip.data(), tmsize_t(strip.size()));
      if (n < 0) {
        TIFFClose(tif);
        return {};
      }
      const size_t at = size_t(s) * rowsPerStrip * planeRowBytes;
      // The copy is limited to what is left of the plane, whatever size the last strip reports.
      std::copy_n(strip.data(), std::min<size_t>(size_t(n), planeRows[p].size() - at), planeRows[p].begin() + std::ptrdiff_t(at));
    }
  TIFFClose(tif);
  if (planes == 1) {
    d.rows = std::move(planeRows[0]);
    return d;
  }
  d.rows.assign(d.rowBytes * d.length, 0);
  for (uint32_t y = 0; y < d.length; ++y) {
    uint64_t out = 0;
    for (uint32_t x = 0; x < d.width; ++x)
      for (uint32_t k = 0; k < planes; ++k) {
        // With one-bit planes this makes plane 0 the lowest bit of each pixel: of four planes, k =
        // 0 takes plane 3.
        const auto& plane = planeRows[bits == 1 ? planes - 1 - k : k];
        for (uint32_t b = 0; b < bits; ++b, ++out)
          if (Bit(&plane[y * planeRowBytes], uint64_t(x) * bits + b)) SetBit(&d.rows[y * d.rowBytes], out);
      }
  }
  return d;
}

// Columns x1..x2 of rows y1..y2 of libtiff's rows, aligned to their first bit, the rest zero.
std::vector<uint8_t> Rectangle(const Decoded& d, uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2) {
  // Both corners are included: columns 3 to 12 are 10 pixels.
  const uint64_t bits = uint64_t(x2 - x1 + 1) * d.bitsPerPixel;
  const size_t outRow = (bits + 7) / 8;
  std::vector<uint8_t> out(outRow * (y2 - y1 + 1));
  for (uint32_t y = y1; y <= y2; ++y)
    for (uint64_t i = 0; i < bits; ++i)
      if (Bit(&d.rows[y * d.rowBytes], uint64_t(x1) * d.bitsPerPixel + i)) SetBit(&out[(y - y1) * outRow], i);
  return out;
}

std::vector<std::string> Fixtures() {
  std::vector<std::string> names;
  // fill-order-2.tif is left out because the reader refuses its bit order and ends the program.
  for (const auto& entry : std::filesystem::directory_iterator(TIFF_FIXTURES))
    if ((entry.path().extension() == ".tif" || entry.path().extension() == ".TIF") &&
        entry.path().filename() != "fill-order-2.tif")
      names.push_back(entry.path().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(TiffAgainstLibtiff, EveryFixtureDecodesToTheSameRows) {
  TIFFSetWarningHandler(nullptr);
  const std::vector<std::string> fixtures = Fixtures();
  // An empty or incomplete fixture directory would otherwise let the loop pass without testing
  // much.
  ASSERT_GE(fixtures.size(), 70u);
  for (const std::string& path : fixtures) {
    SCOPED_TRACE(path);
    const Decoded expected = DecodeWithLibtiff(path);
    ASSERT_FALSE(expected.rows.empty());
    TiffPc run;
    TiffImage image = run.Open(path);
    ASSERT_EQ(image.width, expected.width);
    const Block whole = run.Read(image);
    ASSERT_GT(whole.result, 0);
    EXPECT_EQ(whole.rowBits, expected.width * expected.bitsPerPixel);
    EXPECT_EQ(whole.rows, expected.length);
    // Going through Rectangle also zeroes the padding bits, since only the pixel bits are copied
    // into zeroed rows.
    EXPECT_TRUE(whole.bytes == Rectangle(expected, 0, 0, expected.width - 1, expected.length - 1));

    const uint32_t w = expected.width, h = expected.length;
    // The fourth rectangle runs past the right and bottom edges and the fifth past the right one;
    // the expected rows are clipped with min below, and the reader has to clip in the same way.
    for (auto [x1, y1, x2, y2] : {std::array<uint32_t, 4>{3, 1, w - 5, h - 2}, {w / 3, h / 2, w / 3 + 9, h - 1},
                                  {1, 0, w - 1, 2}, {w - 2, h - 3, w + 100, h + 100}, {0, h / 2, w + 5, h - 1}}) {
      uint16_t a = uint16_t(x1), b = uint16_t(y1);
      const Block part = run.Read(image, a, b, uint16_t(x2), uint16_t(y2));
      ASSERT_GT(part.result, 0) << x1 << "," << y1;
      EXPECT_TRUE(part.bytes == Rectangle(expected, x1, y1, std::min(x2, w - 1), std::min(y2, h - 1)))
          << x1 << "," << y1 << " " << x2 << "," << y2;
    }
  }
}

}  // namespace
}  // namespace printing
