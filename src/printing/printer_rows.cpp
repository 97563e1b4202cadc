/*
 * Turns a block of image rows into rows of one bit per pixel, 1 for ink. PrinterRows streams the
 * old block row by row into a new one, so both exist at once until the last row is written. Rows
 * that need no change skip this, and one-bit black-is-zero rows are inverted bytewise. For the
 * rest, Darkness reduces a pixel to 0..255 and Threshold decides whether it becomes a dot.
 */
#include "printing/printer_rows.h"

#include <algorithm>
#include <array>
#include <vector>

namespace printing {
namespace {

// The 8 × 8 Bayer matrix as thresholds from 2 to 254: a darkness above the threshold is a dot.
constexpr std::array<uint8_t, 64> kBayer = {
    0,  32, 8,  40, 2,  34, 10, 42, 48, 16, 56, 24, 50, 18, 58, 26, 12, 44, 4,  36, 14, 46,
    6,  38, 60, 28, 52, 20, 62, 30, 54, 22, 3,  35, 11, 43, 1,  33, 9,  41, 51, 19, 59, 27,
    49, 17, 57, 25, 15, 47, 7,  39, 13, 45, 5,  37, 63, 31, 55, 23, 61, 29, 53, 21};

uint8_t Threshold(uint32_t x, uint32_t y) { return uint8_t(kBayer[(y % 8) * 8 + x % 8] * 4 + 2); }

uint32_t Sample(const uint8_t* row, uint64_t bit, unsigned bits) {
  uint32_t value = 0;
  // Bits count from the top of each byte: bit 12 with 4 bits gives the low half of byte 1.
  for (unsigned i = 0; i < bits; ++i, ++bit) value = value << 1 | (row[bit / 8] >> (7 - bit % 8) & 1);
  return value;
}

uint8_t Scaled(uint32_t value, unsigned bits) {
  // Wide samples keep their top eight bits; narrow ones are stretched so that their maximum
  // becomes 255: 9 of 4 bits gives 9 * 255 / 15 = 153.
  return bits >= 8 ? uint8_t(value >> (bits - 8)) : uint8_t(value * 255 / ((1u << bits) - 1));
}

uint8_t DarknessOfColour(uint32_t red, uint32_t green, uint32_t blue) {
  // The weights add up to 1000, so white gives exactly 0 and black 255; pure red gives 255 - 76 =
  // 179.
  return uint8_t(255 - (299 * red + 587 * green + 114 * blue) / 1000);
}

}  // namespace

uint8_t Darkness(const TiffImage& image, const uint8_t* row, uint32_t pixel) {
  const unsigned bits = image.bitsPerSample[0];
  const unsigned samples = image.bitsPerPixel / bits;
  const uint64_t first = uint64_t(pixel) * image.bitsPerPixel;
  const uint32_t value = Sample(row, first, bits);
  switch (image.photometric) {
    case 0: return Scaled(value, bits);        // white is zero
    case 1: return 255 - Scaled(value, bits);  // black is zero
    case 2:
      if (samples < 3) return 255 - Scaled(value, bits);
      return DarknessOfColour(Scaled(value, bits), Scaled(Sample(row, first + bits, bits), bits),
                              Scaled(Sample(row, first + 2 * bits, bits), bits));
    case 3: {
      // The index has all bits of the pixel (bit planes make one index of their bits).
      const uint64_t index = Sample(row, first, image.bitsPerPixel);
      // The map holds all reds, then all greens, then all blues, in 16-bit values; an index beyond
      // it counts as white.
      const uint64_t entries = image.colourMap.size() / 3;
      if (index >= entries) return 0;
      return DarknessOfColour(image.colourMap[index] >> 8, image.colourMap[entries + index] >> 8,
                              image.colourMap[2 * entries + index] >> 8);
    }
    default: return value != 0 ? 255 : 0;  // a transparency mask: what it covers is printed
  }
}

int32_t PrinterRows(XmsAccess& xms, const TiffImage& image, uint16_t handle, uint16_t& rowBits, uint16_t rows) {
  const uint32_t pixels = rowBits / image.bitsPerPixel;
  // Bilevel white-is-zero and masks already are printer rows; black-is-zero only needs inverting.
  const bool bilevel = image.bitsPerPixel == 1 && image.photometric <= 1;
  if (image.bitsPerPixel == 1 && (image.photometric == 0 || image.photometric == 4)) return handle;

  const uint32_t inRowBytes = (rowBits + 7u) / 8;
  const uint32_t outRowBytes = (pixels + 7) / 8;
  const uint64_t kilobytes = (uint64_t(outRowBytes) * rows + 1023) / 1024;
  // Checked before allocating, so that on this return the caller still has its block and an
  // unchanged rowBits.
  if (kilobytes > XmsLargestFreeBlock(xms)) return kTiffTooLittleMemory;
  const uint16_t printed = XmsAllocate(xms, uint16_t(kilobytes));
  if (xms.XmsError != 0) XmsReportError(xms);

  XmsBlockReader in(xms, handle, inRowBytes * uint32_t(rows));
  XmsBlockWriter out(xms, printed);
  std::vector<uint8_t> row(inRowBytes);
  static constexpr uint8_t kLastByteMasks[8] = {0xFF, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE};
  for (uint32_t y = 0; y < rows; ++y) {
    in.Read(row);
    std::vector<uint8_t> dots(outRowBytes, 0);
    if (bilevel) {
      for (uint32_t i = 0; i < outRowBytes; ++i) dots[i] = uint8_t(~row[i]);
      // Inverting also sets the padding bits, which would print as ink; with 13 pixels the mask
      // 0xF8 keeps five bits of the last byte.
      dots.back() &= kLastByteMasks[pixels % 8];
    } else {
      for (uint32_t x = 0; x < pixels; ++x)
        if (Darkness(image, row.data(), x) > Threshold(x, y)) dots[x / 8] |= uint8_t(0x80 >> (x % 8));
    }
    out.Append(dots);
  }
  out.Flush();
  XmsFree(xms, handle);
  if (xms.XmsError != 0) XmsReportError(xms);
  rowBits = uint16_t(pixels);
  return printed;
}

}  // namespace printing
