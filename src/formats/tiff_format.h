// TIFF: the header and the first image file directory of a letterhead graphic, checked against the
// rules of each tag and turned into the description that the image reader works from.
//
// Header:
//   offset  size  field
//   0       2     byte order: "II" little-endian, "MM" big-endian (every number after it in that order)
//   2       2     42
//   4       4     offset of the first directory
// Directory:
//   0       2     number of entries n
//   2       12×n  entries, in any order
//   2+12n   4     offset of the next directory (0: none; the others are not read)
// Entry:
//   0       2     tag (33432 is taken as 400, 34377 as 401, any other above 402 as 402)
//   2       2     type: 1 BYTE, 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL, ... 12 (sizes 1 1 2 4 8 1 1 2 4 8 4 8)
//   4       4     count of values
//   8       4     the values when count × size ≤ 4, else the offset where they stand in the file
//
// Invariants of a file the reader takes (the number of each refusal is the reader's message number):
//   1. The header is whole and holds 42; the byte order is "II" or "MM" (structure errors 1, 2).
//   2. Every entry of a known tag has a type and a count its rule allows, and values that lie in
//      the file (entry error of the tag: wrong type, illegal count) and a value of its range
//      (illegal value).
//   3. Strip offsets and byte counts have one count; there are strips, rows per strip when there
//      is more than one strip, offsets, and byte counts when there is more than one strip; the
//      strips hold the image's rows exactly (structure errors 5..9).
//   4. There is a photometric interpretation, and a palette image has its colour map and one
//      sample per pixel, or one bit in each of several planes (structure errors 10, 11).
//   5. All samples have the same bits, 1, 4, 8 or 24 bits a pixel (support errors 10, 7).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace formats {

namespace tiff {

// Tags. The two beyond 402 are numbered 400 and 401 once read.
inline constexpr uint16_t kNewSubfileType = 254;
inline constexpr uint16_t kSubfileType = 255;
inline constexpr uint16_t kImageWidth = 256;
inline constexpr uint16_t kImageLength = 257;
inline constexpr uint16_t kBitsPerSample = 258;
inline constexpr uint16_t kCompression = 259;
inline constexpr uint16_t kPhotometricInterpretation = 262;
inline constexpr uint16_t kThresholding = 263;
inline constexpr uint16_t kCellWidth = 264;
inline constexpr uint16_t kCellLength = 265;
inline constexpr uint16_t kFillOrder = 266;
inline constexpr uint16_t kDocumentName = 269;
inline constexpr uint16_t kImageDescription = 270;
inline constexpr uint16_t kMake = 271;
inline constexpr uint16_t kModel = 272;
inline constexpr uint16_t kStripOffsets = 273;
inline constexpr uint16_t kOrientation = 274;
inline constexpr uint16_t kSamplesPerPixel = 277;
inline constexpr uint16_t kRowsPerStrip = 278;
inline constexpr uint16_t kStripByteCounts = 279;
inline constexpr uint16_t kMinSampleValue = 280;
inline constexpr uint16_t kMaxSampleValue = 281;
inline constexpr uint16_t kXResolution = 282;
inline constexpr uint16_t kYResolution = 283;
inline constexpr uint16_t kPlanarConfiguration = 284;
inline constexpr uint16_t kPageName = 285;
inline constexpr uint16_t kXPosition = 286;
inline constexpr uint16_t kYPosition = 287;
inline constexpr uint16_t kFreeOffsets = 288;
inline constexpr uint16_t kFreeByteCounts = 289;
inline constexpr uint16_t kGrayResponseUnit = 290;
inline constexpr uint16_t kGrayResponseCurve = 291;
inline constexpr uint16_t kGroup3Options = 292;
inline constexpr uint16_t kGroup4Options = 293;
inline constexpr uint16_t kResolutionUnit = 296;
inline constexpr uint16_t kPageNumber = 297;
inline constexpr uint16_t kColorResponseCurve = 301;
inline constexpr uint16_t kSoftware = 305;
inline constexpr uint16_t kDateTime = 306;
inline constexpr uint16_t kArtist = 315;
inline constexpr uint16_t kHostComputer = 316;
inline constexpr uint16_t kPredictor = 317;
inline constexpr uint16_t kWhitePoint = 318;
inline constexpr uint16_t kPrimaryChromaticities = 319;
inline constexpr uint16_t kColorMap = 320;
inline constexpr uint16_t kCopyright = 400;        // stored as 33432
inline constexpr uint16_t kPhotoshop = 401;        // stored as 34377
inline constexpr uint16_t kStoredCopyright = 33432;
inline constexpr uint16_t kStoredPhotoshop = 34377;
inline constexpr uint16_t kFirstTag = 254, kLastTag = 402;

// Types.
inline constexpr uint16_t kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5;

// Compressions.
inline constexpr uint16_t kUncompressed = 1, kHuffman = 2, kCcitt3 = 3, kCcitt4 = 4, kLzw = 5, kPackBits = 32773;

// Photometric interpretations and planar configurations.
inline constexpr int16_t kPalette = 3;
inline constexpr int16_t kContiguous = 1, kSeparatePlanes = 2;

inline constexpr uint32_t kRowsPerStripNotGiven = 2147483647;

}  // namespace tiff

// The first directory and what follows from it; the values in brackets of a missing tag.
struct TiffDirectory {
  bool bigEndian = false;  // "MM"
  uint32_t width = 0;
  uint32_t length = 0;
  int16_t samplesPerPixel = -1;  // -1: not given; 1 after decoding
  std::vector<uint16_t> bitsPerSample;
  uint16_t bitsPerPixel = 0;
  uint32_t stripCount = 0;
  std::vector<uint32_t> stripOffsets;
  std::vector<uint32_t> stripByteCounts;
  uint32_t stripsPerImage = 0;  // strips of one plane
  uint64_t rowBytes = 0;
  uint32_t rowsPerStrip = tiff::kRowsPerStripNotGiven;
  int16_t photometric = -1;  // -1: not given
  int16_t planar = -1;       // -1: not given; 1 after decoding unless 2
  uint16_t compression = tiff::kUncompressed;
  std::vector<uint16_t> colourMap;      // red, green, blue tables one after the other
  std::vector<uint16_t> responseCurve;  // grey or colour response curve
  bool responseCurveGiven = false;
  uint16_t responseUnit = 2;
  std::array<double, 2> whitePoint{0.3127, 0.3290};
  std::array<double, 6> primaries{0.640, 0.330, 0.300, 0.600, 0.150, 0.060};
  std::array<uint8_t, tiff::kLastTag - tiff::kFirstTag + 1> entryTypes{};  // 0: not found
};

// What the reader noticed and went on.
struct TiffWarning {
  enum class Kind {
    kUnsupportedFeature,  // `number`: the tag
    kSupport,             // `number`: the support message
    kUnknownTag,          // `number`: the tag
    kTagOutOfRange,       // `number`: the tag as stored; it is taken as 402
    kStripSizesGuessed,   // one strip without byte counts: the image size is taken
  } kind;
  int number = 0;
};

// Why the reader stopped.
struct TiffError {
  enum class Kind { kNone, kStructure, kEntry, kSupport, kRead } kind = Kind::kNone;
  int number = 0;  // structure 1..11, the tag of an entry, support 1..10
  enum class Entry { kIllegalCount, kWrongType, kIllegalValue } entry = Entry::kIllegalCount;
  // Which compression a support error 3 or 8 is about.
  enum class Detail { kNone, kHuffman, kCcitt3, kCcitt4, kLzwPlanar, kPackBitsPlanar, kPlanarCompressed } detail =
      Detail::kNone;
  explicit operator bool() const { return kind != Kind::kNone; }
};

struct TiffReading {
  TiffDirectory directory;
  std::vector<TiffWarning> warnings;  // in the order they came up, up to the error
  TiffError error;
};

// The file's bytes as the reader reaches them: `read` fills `out` from `offset` and is false when
// not all of it lies in the file or reading fails.
struct TiffSource {
  uint64_t size = 0;
  std::function<bool(uint64_t offset, std::span<uint8_t> out)> read;
};
TiffSource TiffSourceOf(std::span<const uint8_t> bytes);

// Reads the header and the first directory. Nothing is taken from a count before it is known to
// lie in the file.
TiffReading DecodeTiff(const TiffSource& source);

// A number in the file's byte order.
uint16_t TiffWord(bool bigEndian, const uint8_t* p);
uint32_t TiffLong(bool bigEndian, const uint8_t* p);

}  // namespace formats
