// The TIFF letterhead reader: parses the first image file directory, checks every entry against
// the rules of its tag, refuses what it cannot print with numbered messages, and reads a rectangle
// of the image, decompressed and aligned to its first pixel, into one block of extended memory.
//
// Messages go to standard output as lines; errors end the program (pc::ProgramExit) with their
// exit codes: structure errors 1..11, entry errors tag + 100, support errors number + 200.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "printing/tiff_data.h"
#include "printing/xms.h"
#include "toolkit/toolkit.h"

namespace printing {

inline constexpr uint16_t kFirstTiffTag = 254, kLastTiffTag = 402;
inline constexpr uint32_t kRowsPerStripNotGiven = 2147483647;

struct TiffImage {
  TiffFile file;
  bool bigEndian = false;  // "MM"
  uint32_t width = 0;
  uint32_t length = 0;
  int16_t samplesPerPixel = -1;  // -1: not given
  std::vector<uint16_t> bitsPerSample;
  uint16_t bitsPerPixel = 0;
  uint32_t stripCount = 0;
  std::vector<uint32_t> stripOffsets;
  std::vector<uint32_t> stripByteCounts;
  uint32_t stripsPerImage = 0;  // strips of one plane
  uint64_t rowBytes = 0;
  uint32_t rowsPerStrip = kRowsPerStripNotGiven;
  int16_t photometric = -1;  // -1: not given
  int16_t planar = -1;       // -1: not given
  uint16_t compression = 1;
  std::vector<uint16_t> colourMap;      // red, green, blue tables one after the other
  std::vector<uint16_t> responseCurve;  // grey or colour response curve
  bool responseCurveGiven = false;
  uint16_t responseUnit = 2;
  std::array<double, 2> whitePoint{0.3127, 0.3290};
  std::array<double, 6> primaries{0.640, 0.330, 0.300, 0.600, 0.150, 0.060};
  std::array<uint8_t, kLastTiffTag - kFirstTiffTag + 1> entryTypes{};  // 0: not found
};

// Opens stem + ".TIF" and parses it into the image; a file that cannot be opened leaves width and
// length 0.
void OpenTiff(toolkit::Toolkit& tk, std::string_view stem, TiffImage& image);
// Parses the header and the first directory of the image's file.
void ParseTiff(toolkit::Toolkit& tk, TiffImage& image);

inline constexpr int32_t kTiffRegionEmpty = -1;
inline constexpr int32_t kTiffTooLittleMemory = -2;
inline constexpr int32_t kTiffReadUnfinished = -3;
inline constexpr uint16_t kTiffToEnd = 65535;

// Reads columns x1..x2 of rows y1..y2 (clamped to the image) into a new extended-memory block and
// returns its handle, or kTiffRegionEmpty / kTiffTooLittleMemory. On return x1 holds the length of
// one block row in bits and y1 the number of rows; a row takes (x1 + 7) div 8 bytes.
int32_t ReadTiffRegion(toolkit::Toolkit& tk, XmsAccess& xms, uint16_t& x1, uint16_t& y1, uint16_t x2, uint16_t y2,
                       TiffImage& image);

}  // namespace printing
