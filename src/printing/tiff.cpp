#include "printing/tiff.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "toolkit/screen.h"

namespace printing {
namespace {

// ---- Messages

std::string Line(std::string_view text) { return std::string(text) + "\r\n"; }

void Write(toolkit::Toolkit& tk, std::string_view text) { tk.machine.WriteStandardOutput(text); }

std::string StructureText(int n) {
  static constexpr std::array<std::string_view, 12> kTexts = {
      "",
      "Not a TIFF file: Wrong ID",
      "Not a TIFF file: Illegal byte-order type",
      "StripAnz mismatch (more strips in file than expected)",
      "Both GrayResponseCurve (291) and ColorResponseCurve (301) defined",
      "Number of strips undefined",
      "Number of rows per strip undefined",
      "No strip offset defined (image-data unreachable)",
      "No strip sizes defined (image-data unreachable)",
      "Inconsistent strip-pattern (line-strip mismatch)",
      "No photometric interpretation specified",
      "Photometric interpretation mismatch",
  };
  return n >= 0 && n < int(kTexts.size()) ? std::string(kTexts[size_t(n)]) : "unknown error !";
}

std::string SupportText(int s) {
  static constexpr std::array<std::string_view, 11> kTexts = {
      "",
      "Image is of a not yet supported format !",
      "Extended TIFF: More than one IFD - ignoring all but first",
      "Unsupported compression",
      "Unsupported bit order (lsb)",
      "Unsupported orientation (not portrait)",
      "Unsupported prediction scheme",
      "Unsupported color depth (not in [1,4,8,24])",
      "Unsupported compression for planar formats (LZW or PackBits)",
      "Unknown compression",
      "Bits per sample not identical for each sample: not supported",
  };
  if (s >= 1 && s < int(kTexts.size())) return std::string(kTexts[size_t(s)]);
  return "Uknown support-error (" + std::to_string(s) + ")";
}

[[noreturn]] void StructureError(int n) {
  throw pc::ProgramExit{n, Line("Error " + std::to_string(n) + ": " + StructureText(n) + " !")};
}

[[noreturn]] void EntryError(int tag, std::string_view kind) {
  throw pc::ProgramExit{tag + 100, Line("Inconsistency in TIFF directory-entry for tag " + std::to_string(tag) + " (" +
                                        std::string(kind) + ").") +
                                       Line("Aborting ...")};
}

constexpr std::string_view kIllegalCount = "illegal count", kWrongType = "wrong type", kIllegalValue = "illegal value";

[[noreturn]] void SupportError(int s, std::string_view before = {}) {
  throw pc::ProgramExit{s + 200, std::string(before) + Line("Error " + std::to_string(s) + ": " + SupportText(s)) +
                                     Line("Aborting ...")};
}

void SupportWarning(toolkit::Toolkit& tk, int s) {
  Write(tk, Line("Warning " + std::to_string(s) + ": " + SupportText(s)) + Line("Ignoring ..."));
}

void UnsupportedFeature(toolkit::Toolkit& tk, int tag) {
  Write(tk, Line("In tag " + std::to_string(tag) + " a feature is requested, which is not yet supported by") +
                Line("this program. Ignoring ..."));
}

// Strip data that does not decode into the rows the directory announces.
[[noreturn]] void CorruptImageData(toolkit::Toolkit& tk) {
  toolkit::Beep(tk);
  throw pc::ProgramExit{1, Line("Error: compressed image data corrupt !")};
}

[[noreturn]] void ReadFailure(const TiffImage& image) { pc::RuntimeError(pc::kDiskReadError, "read", image.file.name); }

void Read(TiffImage& image, uint64_t offset, void* buffer, size_t count) {
  if (!ReadTiffBytes(image.file, offset, buffer, count)) ReadFailure(image);
}

// ---- Numbers in the file's byte order

uint16_t U16(const TiffImage& image, const uint8_t* p) {
  return image.bigEndian ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
}

uint32_t U32(const TiffImage& image, const uint8_t* p) {
  return image.bigEndian ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                         : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// ---- Tag rules

enum Type : uint16_t { kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5 };
constexpr std::array<uint8_t, 13> kTypeSize{0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
constexpr uint16_t Allows(Type type) { return uint16_t(1u << (type - 1)); }

enum class Count : uint8_t { NoRule, One, Any, AtLeastOne, Two, Six, Twenty };
struct TagRule {
  uint16_t types = 0;
  Count count = Count::NoRule;
};

constexpr std::array<TagRule, kLastTiffTag - kFirstTiffTag + 1> MakeRules() {
  std::array<TagRule, kLastTiffTag - kFirstTiffTag + 1> rules{};
  auto set = [&rules](std::initializer_list<int> tags, uint16_t types, Count count) {
    for (int tag : tags) rules[size_t(tag - kFirstTiffTag)] = {types, count};
  };
  const uint16_t shortOrLong = Allows(kShort) | Allows(kLong);
  set({254, 256, 257, 278}, shortOrLong, Count::One);
  set({255, 259, 262, 263, 264, 265, 266, 274, 277, 284, 290, 296, 317}, Allows(kShort), Count::One);
  set({258, 280, 281, 291, 301, 320}, Allows(kShort), Count::Any);
  set({269, 270, 271, 272, 285, 305, 315, 316, 400}, Allows(kAscii), Count::AtLeastOne);
  set({273, 279}, shortOrLong, Count::Any);
  set({282, 283, 286, 287}, Allows(kRational), Count::One);
  set({288, 289}, Allows(kLong), Count::Any);
  set({292, 293}, Allows(kLong), Count::One);
  set({297}, Allows(kShort), Count::Two);
  set({306}, Allows(kAscii), Count::Twenty);
  set({318}, Allows(kRational), Count::Two);
  set({319}, Allows(kRational), Count::Six);
  set({401}, Allows(kByte), Count::Any);
  return rules;
}
constexpr auto kRules = MakeRules();

bool CountKeepsRule(Count rule, uint32_t count) {
  switch (rule) {
    case Count::One: return count == 1;
    case Count::AtLeastOne: return count >= 1;
    case Count::Two: return count == 2;
    case Count::Six: return count == 6;
    case Count::Twenty: return count == 20;
    default: return true;
  }
}

// 2 to the power of `bits`, or nothing when no 32-bit count can equal it.
std::optional<uint64_t> PowerOfTwo(uint64_t bits) { return bits < 32 ? std::optional(uint64_t(1) << bits) : std::nullopt; }

// ---- Directory entries

struct Entry {
  int tag = 0;  // after the mapping of the large tag numbers
  uint16_t type = 0;
  uint32_t count = 0;
  std::array<uint8_t, 4> field{};
  std::vector<uint8_t> values;  // count values of the type, as stored
};

// The entry's values, from the entry itself or from the file; values outside the file are a count
// that the file cannot hold.
void LoadValues(TiffImage& image, Entry& entry) {
  const uint64_t size = uint64_t(entry.count) * kTypeSize[entry.type];
  if (size <= 4) {
    entry.values.assign(entry.field.begin(), entry.field.begin() + size);
    return;
  }
  const uint32_t offset = U32(image, entry.field.data());
  if (offset > image.file.size || size > image.file.size - offset) EntryError(entry.tag, kIllegalCount);
  entry.values.resize(size);
  Read(image, offset, entry.values.data(), size);
}

uint32_t Number(const TiffImage& image, const Entry& entry, size_t i) {
  const uint8_t* p = entry.values.data() + i * kTypeSize[entry.type];
  switch (entry.type) {
    case kShort: return U16(image, p);
    case kLong: return U32(image, p);
    default: return *p;
  }
}

template <typename T>
std::vector<T> Numbers(const TiffImage& image, const Entry& entry) {
  std::vector<T> numbers(entry.count);
  for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = T(Number(image, entry, i));
  return numbers;
}

template <size_t N>
void Rationals(const TiffImage& image, const Entry& entry, std::array<double, N>& out) {
  for (size_t i = 0; i < N; ++i) {
    const uint32_t numerator = U32(image, entry.values.data() + 8 * i);
    const uint32_t denominator = U32(image, entry.values.data() + 8 * i + 4);
    out[i] = denominator == 0 ? 0.0 : double(numerator) / denominator;
  }
}

bool AcceptedAndNotUsed(int tag) {
  return (tag >= 263 && tag <= 265) || (tag >= 269 && tag <= 272) || (tag >= 280 && tag <= 283) ||
         (tag >= 285 && tag <= 289) || tag == 297 || tag == 305 || tag == 306 || tag == 315 || tag == 316 ||
         tag == 400;
}

constexpr uint16_t kLzw = 5, kPackBits = 32773;

struct ParseState {
  bool stripCountSet = false;
};

void ApplyEntry(toolkit::Toolkit& tk, TiffImage& image, Entry& e, ParseState& state) {
  const int tag = e.tag;
  const uint32_t value = e.values.empty() ? 0 : Number(image, e, 0);
  switch (tag) {
    case 254:
      if (value != 0) UnsupportedFeature(tk, tag);
      return;
    case 255:
      if (value != 1) UnsupportedFeature(tk, tag);
      return;
    case 256: image.width = value; return;
    case 257: image.length = value; return;
    case 258:
      if (image.samplesPerPixel >= 0 && e.count != uint32_t(image.samplesPerPixel)) EntryError(tag, kIllegalCount);
      image.bitsPerSample = Numbers<uint16_t>(image, e);
      return;
    case 259:
      switch (value) {
        case 1: image.compression = 1; return;
        case 2: SupportError(3, Line("Huffman compression: currently not supported"));
        case 3: SupportError(3, Line("CCITT 3 compression: not supported"));
        case 4: SupportError(3, Line("CCITT 4 compression: not supported"));
        case kLzw:
          if (image.planar == 2) SupportError(8, Line("LZW compression: not supported for planar formats"));
          image.compression = kLzw;
          return;
        case kPackBits:
          if (image.planar == 2) SupportError(8, Line("PackBits compression: not supported for planar formats"));
          image.compression = kPackBits;
          return;
        default: EntryError(tag, kIllegalValue);
      }
    case 262:
      if (value > 4) EntryError(tag, kIllegalValue);
      image.photometric = int16_t(value);
      return;
    case 266:
      if (value == 2) SupportError(4);
      if (value != 1) EntryError(tag, kIllegalValue);
      return;
    case 273:
    case 279: {
      if (state.stripCountSet && e.count != image.stripCount) EntryError(tag, kIllegalCount);
      image.stripCount = e.count;
      state.stripCountSet = true;
      (tag == 273 ? image.stripOffsets : image.stripByteCounts) = Numbers<uint32_t>(image, e);
      return;
    }
    case 274:
      if (value < 1 || value > 8) EntryError(tag, kIllegalValue);
      if (value != 1) SupportWarning(tk, 5);
      return;
    case 277:
      // Every size computation divides by it or multiplies with it.
      if (value < 1 || value > 32767) EntryError(tag, kIllegalValue);
      image.samplesPerPixel = int16_t(value);
      return;
    case 278: image.rowsPerStrip = value; return;
    case 284:
      if (value != 1 && value != 2) EntryError(tag, kIllegalValue);
      image.planar = int16_t(value);
      if (value == 2 && (image.compression == kLzw || image.compression == kPackBits))
        SupportError(8, Line("LZW and PackBits compression not supported for planar formats"));
      return;
    case 290:
      if (value < 1 || value > 5) EntryError(tag, kIllegalValue);
      image.responseUnit = uint16_t(value);
      return;
    case 296:
      if (value < 1 || value > 3) EntryError(tag, kIllegalValue);
      return;
    case 291:
    case 301: {
      if (image.responseCurveGiven) StructureError(4);
      if (!image.bitsPerSample.empty()) {
        auto entries = PowerOfTwo(image.bitsPerSample[0]);
        if (!entries || e.count != *entries * (tag == 301 ? 3 : 1)) EntryError(tag, kIllegalCount);
      }
      image.responseCurve = Numbers<uint16_t>(image, e);
      image.responseCurveGiven = true;
      return;
    }
    case 292:
    case 293: SupportWarning(tk, 3); return;
    case 317:
      if (value != 1) SupportError(6);
      return;
    case 318: Rationals(image, e, image.whitePoint); return;
    case 319: Rationals(image, e, image.primaries); return;
    case 320: {
      // A palette index has the bits of one sample, or with separate planes one bit of each plane;
      // before the planar configuration is known there is nothing to count against.
      if (!image.bitsPerSample.empty() && (image.planar == 1 || (image.planar == 2 && image.samplesPerPixel > 0))) {
        const uint64_t indexBits =
            uint64_t(image.bitsPerSample[0]) * uint64_t(image.planar == 2 ? image.samplesPerPixel : 1);
        auto entries = PowerOfTwo(indexBits);
        if (!entries || e.count != 3 * *entries) EntryError(tag, kIllegalCount);
      }
      image.colourMap = Numbers<uint16_t>(image, e);
      return;
    }
    default:
      if (AcceptedAndNotUsed(tag)) return;
      Write(tk, Line("Warning: unknown tag (" + std::to_string(tag) + ") encountered !") + Line("Problems may arise."));
  }
}

bool UsesValues(int tag) { return !AcceptedAndNotUsed(tag) && tag != 401 && tag != 292 && tag != 293; }

void ParseEntry(toolkit::Toolkit& tk, TiffImage& image, const uint8_t* bytes, ParseState& state) {
  Entry e;
  const uint16_t tagAsRead = U16(image, bytes);
  e.type = U16(image, bytes + 2);
  e.count = U32(image, bytes + 4);
  std::copy(bytes + 8, bytes + 12, e.field.begin());
  e.tag = tagAsRead == 33432 ? 400 : tagAsRead == 34377 ? 401 : tagAsRead;
  if (e.tag > kLastTiffTag) {
    Write(tk, " >>unknown tag (" + std::to_string(tagAsRead) + ") out of range !<< ");
    e.tag = kLastTiffTag;
  }
  const bool inTable = e.tag >= kFirstTiffTag && e.tag <= kLastTiffTag;
  if (inTable) image.entryTypes[size_t(e.tag - kFirstTiffTag)] = uint8_t(std::min<uint16_t>(e.type, 255));
  const TagRule rule = inTable ? kRules[size_t(e.tag - kFirstTiffTag)] : TagRule{};
  if (rule.count != Count::NoRule) {
    if (e.type < 1 || e.type > 12 || !(rule.types & (1u << (e.type - 1)))) EntryError(e.tag, kWrongType);
    if (!CountKeepsRule(rule.count, e.count)) EntryError(e.tag, kIllegalCount);
    if (UsesValues(e.tag)) {
      LoadValues(image, e);
    } else {
      const uint64_t size = uint64_t(e.count) * kTypeSize[e.type];
      const uint32_t offset = U32(image, e.field.data());
      if (size > 4 && (offset > image.file.size || size > image.file.size - offset)) EntryError(e.tag, kIllegalCount);
    }
  }
  ApplyEntry(tk, image, e, state);
}

void CheckLayout(toolkit::Toolkit& tk, TiffImage& image) {
  if (image.samplesPerPixel < 0) image.samplesPerPixel = 1;
  if (image.planar < 0) image.planar = 1;
  if (image.bitsPerSample.empty()) image.bitsPerSample = {1};
  const uint16_t firstBits = image.bitsPerSample[0];

  if (image.stripCount == 0) StructureError(5);
  if (image.rowsPerStrip == kRowsPerStripNotGiven) {
    if (image.stripCount != 1) StructureError(6);
    image.rowsPerStrip = image.length;
  }
  if (image.stripOffsets.empty()) StructureError(7);
  if (image.stripByteCounts.empty()) {
    if (image.stripCount > 1) StructureError(8);
    Write(tk, Line("Undefined strip sizes, but only one strip in file: trying imagesize"));
    for (int i = 0; i < 3; ++i) toolkit::Beep(tk);
    const uint64_t pixels = uint64_t(image.width) * image.length;
    const uint64_t size = firstBits != 0 && pixels > UINT64_MAX / firstBits ? UINT64_MAX : pixels * firstBits / 8;
    image.stripByteCounts = {uint32_t(std::min<uint64_t>(size, UINT32_MAX))};
  }

  image.stripsPerImage = image.planar == 2 ? image.stripCount / uint32_t(image.samplesPerPixel) : image.stripCount;
  const uint64_t strips = image.stripsPerImage, rows = image.rowsPerStrip;
  if (strips == 0 || !((strips - 1) * rows < image.length && image.length <= strips * rows)) StructureError(9);

  if (image.photometric < 0) StructureError(10);
  if (image.photometric == 3) {
    if (image.colourMap.empty()) StructureError(11);
    if (image.planar == 2 && image.samplesPerPixel == 1) image.planar = 1;
    if ((image.planar == 1 && image.samplesPerPixel > 1) || (image.planar == 2 && firstBits != 1)) StructureError(11);
  }

  for (uint16_t bits : image.bitsPerSample)
    if (bits != firstBits) SupportError(10);
  const uint32_t bitsPerPixel = uint32_t(firstBits) * uint32_t(image.samplesPerPixel);
  // The printer rows are made from these depths only.
  if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 24) SupportError(7);
  image.bitsPerPixel = uint16_t(bitsPerPixel);
  const uint64_t rowBits = uint64_t(image.planar == 1 ? bitsPerPixel : firstBits) * image.width;
  image.rowBytes = (rowBits + 7) / 8;
}


// ---- Reading a rectangle

constexpr std::array<uint8_t, 8> kLastByteMasks{0xFF, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE};

// The columns of the rectangle within a stored row (of one plane for separate planes).
struct RowSlice {
  uint64_t startByte = 0;
  unsigned shift = 0;
  uint64_t bitCount = 0;     // bits of the rectangle's row in one plane
  uint64_t bytesToRead = 0;  // stored bytes that hold them
};

// Moves the slice's bits to the start of `out` ((bits + 7) div 8 bytes); the last byte keeps only
// the slice's bits.
void AlignRow(const uint8_t* in, size_t inBytes, unsigned shift, uint64_t bits, std::span<uint8_t> out) {
  if (shift == 0) {
    std::copy_n(in, out.size(), out.data());
  } else {
    for (size_t i = 0; i < out.size(); ++i)
      out[i] = uint8_t(in[i] << shift | (i + 1 < inBytes ? in[i + 1] >> (8 - shift) : 0));
  }
  out.back() &= kLastByteMasks[bits % 8];
}

bool Bit(const uint8_t* row, uint64_t i) { return row[i / 8] >> (7 - i % 8) & 1; }

// One pixel after the other with a sample of each plane: bit planes (one bit per plane) the last
// plane first, as a palette index; wider samples in plane order, as a contiguous file has them.
void InterleavePlanes(const std::vector<std::vector<uint8_t>>& planes, unsigned sampleBits, uint64_t pixels,
                      std::span<uint8_t> out) {
  std::fill(out.begin(), out.end(), 0);
  const size_t count = planes.size();
  uint64_t outBit = 0;
  for (uint64_t pixel = 0; pixel < pixels; ++pixel) {
    for (size_t k = 0; k < count; ++k) {
      const auto& plane = planes[sampleBits == 1 ? count - 1 - k : k];
      for (unsigned b = 0; b < sampleBits; ++b, ++outBit)
        if (Bit(plane.data(), pixel * sampleBits + b)) out[outBit / 8] |= uint8_t(0x80 >> (outBit % 8));
    }
  }
}

uint32_t StripOf(const TiffImage& image, uint32_t row, uint32_t plane) {
  return plane * image.stripsPerImage + row / image.rowsPerStrip;
}

// Bytes a strip's data can hold before the file ends.
uint64_t StripBytesInFile(const TiffImage& image, uint32_t strip) {
  const uint64_t offset = image.stripOffsets[strip];
  return offset >= image.file.size ? 0 : std::min<uint64_t>(image.stripByteCounts[strip], image.file.size - offset);
}

// The most bytes `bytes` of compressed data can decode to.
uint64_t MostDecodedBytes(uint16_t compression, uint64_t bytes) {
  if (compression == kPackBits) return bytes * 64;  // two bytes repeat one 128 times
  // LZW: a code of at least 9 bits; the string of the n-th code after a clear is at most n bytes
  // long, and no string is longer than the table.
  const uint64_t codes = bytes * 8 / 9;
  return codes * std::min<uint64_t>(codes, 4096);
}

// Refuses, before anything is allocated, rows that the file cannot hold.
void CheckRowsInFile(toolkit::Toolkit& tk, const TiffImage& image, uint32_t y1, uint32_t y2, const RowSlice& slice) {
  const uint32_t planes = image.planar == 2 ? uint32_t(image.samplesPerPixel) : 1;
  uint64_t available = 0;
  for (uint32_t plane = 0; plane < planes; ++plane) {
    for (uint32_t row = y1; row <= y2;) {
      const uint32_t strip = StripOf(image, row, plane);
      if (strip >= image.stripCount) {
        toolkit::Beep(tk);
        StructureError(3);
      }
      const uint32_t rowInStrip = row % image.rowsPerStrip;
      const uint32_t lastRow = uint32_t(std::min<uint64_t>(y2, uint64_t(row) - rowInStrip + image.rowsPerStrip - 1));
      if (image.compression == 1) {
        const uint64_t end = uint64_t(image.stripOffsets[strip]) + uint64_t(lastRow % image.rowsPerStrip) * image.rowBytes +
                             slice.startByte + slice.bytesToRead;
        if (end > image.file.size) ReadFailure(image);
      } else {
        available += StripBytesInFile(image, strip);
      }
      if (lastRow == y2) break;
      row = lastRow + 1;
    }
  }
  if (image.compression != 1 && MostDecodedBytes(image.compression, available) < uint64_t(y2 - y1 + 1) * image.rowBytes)
    CorruptImageData(tk);
}

// Rows y1..y2 of a file without compression, the wanted bytes of each row read straight from its
// strip; whole rows come in runs of up to a transfer area at a time.
void CopyUncompressedRows(TiffImage& image, uint32_t y1, uint32_t y2, const RowSlice& slice, uint64_t outRowBytes,
                          XmsBlockWriter& out) {
  const uint32_t planes = image.planar == 2 ? uint32_t(image.samplesPerPixel) : 1;
  const bool wholeRows = planes == 1 && slice.shift == 0 && slice.bytesToRead == image.rowBytes &&
                         image.rowBytes <= kXmsTransferBytes;
  std::vector<std::vector<uint8_t>> planeRows(planes, std::vector<uint8_t>(slice.bytesToRead));
  std::vector<std::vector<uint8_t>> aligned(planes > 1 ? planes : 0, std::vector<uint8_t>((slice.bitCount + 7) / 8));
  std::vector<uint8_t> row(outRowBytes);
  for (uint32_t y = y1; y <= y2;) {
    const uint32_t rowInStrip = y % image.rowsPerStrip;
    if (wholeRows) {
      const uint64_t most = std::min<uint64_t>(uint64_t(y2 - y) + 1, kXmsTransferBytes / image.rowBytes);
      const uint64_t start = image.stripOffsets[StripOf(image, y, 0)] + uint64_t(rowInStrip) * image.rowBytes;
      uint64_t rows = std::min<uint64_t>(uint64_t(image.rowsPerStrip) - rowInStrip, most);
      // Strips that follow each other in the file are read as one.
      while (rows < most && (y + rows) % image.rowsPerStrip == 0 &&
             image.stripOffsets[StripOf(image, uint32_t(y + rows), 0)] == start + rows * image.rowBytes)
        rows = std::min<uint64_t>(rows + image.rowsPerStrip, most);
      std::span<uint8_t> room = out.Next(size_t(rows * image.rowBytes));
      Read(image, start, room.data(), room.size());
      for (uint64_t i = 1; i <= rows; ++i) room[i * image.rowBytes - 1] &= kLastByteMasks[slice.bitCount % 8];
      y += uint32_t(rows);
      continue;
    }
    for (uint32_t plane = 0; plane < planes; ++plane) {
      Read(image, image.stripOffsets[StripOf(image, y, plane)] + uint64_t(rowInStrip) * image.rowBytes + slice.startByte,
           planeRows[plane].data(), planeRows[plane].size());
      if (planes > 1) AlignRow(planeRows[plane].data(), planeRows[plane].size(), slice.shift, slice.bitCount, aligned[plane]);
    }
    if (planes > 1)
      InterleavePlanes(aligned, image.bitsPerSample[0], slice.bitCount / image.bitsPerSample[0], row);
    else
      AlignRow(planeRows[0].data(), planeRows[0].size(), slice.shift, slice.bitCount, row);
    out.Append(row);
    ++y;
  }
}

std::unique_ptr<LzwDecoder> NewLzwDecoder() {
  try {
    return std::make_unique<LzwDecoder>();
  } catch (const std::bad_alloc&) {
    throw pc::ProgramExit{2, Line("Out of memory !")};
  }
}

// Rows y1..y2 of a PackBits or LZW file. Every strip is decoded from its start (an LZW strip is a
// stream of its own that begins with a clear code); rows before y1 are decoded and dropped.
void DecodeCompressedRows(toolkit::Toolkit& tk, TiffImage& image, uint32_t y1, uint32_t y2, const RowSlice& slice,
                          uint64_t outRowBytes, XmsBlockWriter& out) {
  // Whole rows are decoded straight into the transfer area.
  const bool wholeRows = slice.shift == 0 && slice.bytesToRead == image.rowBytes && image.rowBytes <= kXmsTransferBytes;
  std::vector<uint8_t> stored(wholeRows && y1 % image.rowsPerStrip == 0 ? 0 : image.rowBytes);
  std::vector<uint8_t> row(wholeRows ? 0 : outRowBytes);
  std::unique_ptr<LzwDecoder> lzw = image.compression == kLzw ? NewLzwDecoder() : nullptr;
  std::optional<StripReader> strip;
  for (uint32_t y = y1 - y1 % image.rowsPerStrip; y <= y2; ++y) {
    const uint32_t rowInStrip = y % image.rowsPerStrip;
    if (rowInStrip == 0 || !strip) {
      const uint32_t s = StripOf(image, y, 0);
      strip.emplace(image.file, image.stripOffsets[s], image.stripByteCounts[s]);
      if (lzw) lzw->Start();
    }
    const std::span<uint8_t> target = wholeRows && y >= y1 ? out.Next(size_t(image.rowBytes)) : std::span(stored);
    const bool ok = lzw ? lzw->DecodeRow(*strip, target) == LzwDecoder::Result::Row : DecodePackBitsRow(*strip, target);
    if (!ok) CorruptImageData(tk);
    if (lzw && (rowInStrip + 1 == image.rowsPerStrip || y + 1 == image.length))
      if (std::string warning = lzw->FinishStrip(*strip); !warning.empty()) Write(tk, warning);
    if (y < y1) continue;
    if (wholeRows) {
      target.back() &= kLastByteMasks[slice.bitCount % 8];
      continue;
    }
    AlignRow(stored.data() + slice.startByte, size_t(slice.bytesToRead), slice.shift, slice.bitCount, row);
    out.Append(row);
  }
}

}  // namespace

void ParseTiff(toolkit::Toolkit& tk, TiffImage& image) {
  uint8_t header[8] = {};
  if (!ReadTiffBytes(image.file, 0, header, sizeof header)) StructureError(1);
  const bool little = header[0] == 'I' && header[1] == 'I';
  image.bigEndian = header[0] == 'M' && header[1] == 'M';
  if (U16(image, header + 2) != 42) StructureError(1);
  if (!little && !image.bigEndian) StructureError(2);

  const uint32_t directory = U32(image, header + 4);
  uint8_t countBytes[2];
  Read(image, directory, countBytes, 2);
  const uint16_t entries = U16(image, countBytes);
  // A table that does not lie in the file is refused before room is taken for it.
  if (uint64_t(directory) + 2 + uint64_t(entries) * 12 > image.file.size) ReadFailure(image);
  std::vector<uint8_t> table(size_t(entries) * 12);
  Read(image, uint64_t(directory) + 2, table.data(), table.size());
  ParseState state;
  for (size_t i = 0; i < entries; ++i) ParseEntry(tk, image, table.data() + 12 * i, state);

  uint8_t next[4];
  Read(image, uint64_t(directory) + 2 + table.size(), next, 4);
  if (U32(image, next) != 0) SupportWarning(tk, 2);
  CheckLayout(tk, image);
}

void OpenTiff(toolkit::Toolkit& tk, std::string_view stem, TiffImage& image) {
  image = TiffImage{};
  image.file.host = tk.machine.files().Open(std::string(stem) + ".TIF", pc::File::Mode::Read);
  image.file.name = image.file.host.path();
  if (!image.file.host.IsOpen()) return;
  const auto size = image.file.host.Size();
  if (!size) {
    image.file.host.Close();
    return;
  }
  image.file.size = *size;
  ParseTiff(tk, image);
}

int32_t ReadTiffRegion(toolkit::Toolkit& tk, XmsAccess& xms, uint16_t& x1, uint16_t& y1, uint16_t x2, uint16_t y2,
                       TiffImage& image) {
  if ((image.planar == 1 && image.compression != 1 && image.compression != kLzw && image.compression != kPackBits) ||
      (image.planar == 2 && image.compression != 1))
    SupportError(3);
  if (x1 >= x2 || y1 >= y2) return kTiffRegionEmpty;
  // A rectangle that starts beyond the image is empty too.
  uint32_t lastColumn = std::min<uint32_t>(x2, image.width - 1);
  uint32_t lastRow = std::min<uint32_t>(y2, image.length - 1);
  if (image.width == 0 || image.length == 0 || x1 > lastColumn || y1 > lastRow) return kTiffRegionEmpty;

  const uint32_t planes = image.planar == 2 ? uint32_t(image.samplesPerPixel) : 1;
  if (planes > 1 && (image.stripCount % planes != 0 || planes > 4)) SupportError(42);
  const uint64_t sampleBits = image.planar == 2 ? image.bitsPerSample[0] : image.bitsPerPixel;
  // The row length in bits and the row count go back in 16 bits: the rectangle ends where they
  // still fit.
  lastColumn = uint32_t(std::min<uint64_t>(lastColumn, x1 + 65535 / (sampleBits * planes) - 1));
  lastRow = std::min<uint32_t>(lastRow, y1 + 65534u);
  const uint64_t pixels = lastColumn - x1 + 1;
  RowSlice slice;
  const uint64_t startBit = x1 * sampleBits;
  slice.startByte = startBit / 8;
  slice.shift = unsigned(startBit % 8);
  slice.bitCount = pixels * sampleBits;
  slice.bytesToRead = (slice.bitCount + slice.shift + 7) / 8;
  const uint64_t outBits = slice.bitCount * planes;
  const uint64_t outRowBytes = (outBits + 7) / 8;
  const uint32_t rows = lastRow - y1 + 1;

  CheckRowsInFile(tk, image, y1, lastRow, slice);
  // LZW rows are decoded one at a time like the others, so the block holds just the rectangle.
  const uint64_t kilobytes = (rows * outRowBytes + 1023) / 1024;
  if (kilobytes > XmsLargestFreeBlock(xms)) return kTiffTooLittleMemory;
  const uint16_t handle = XmsAllocate(xms, uint16_t(kilobytes));
  if (xms.XmsError != 0) XmsReportError(xms);

  XmsBlockWriter out(xms, handle);
  if (image.compression == 1)
    CopyUncompressedRows(image, y1, lastRow, slice, outRowBytes, out);
  else
    DecodeCompressedRows(tk, image, y1, lastRow, slice, outRowBytes, out);
  out.Flush();
  x1 = uint16_t(outBits);
  y1 = uint16_t(rows);
  return handle;
}

}  // namespace printing
