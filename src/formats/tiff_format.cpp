/*
 * Turns the header and first directory of a TIFF file into a TiffDirectory. DecodeTiff starts a
 * Reader that writes straight into the result. Read fetches the entry table and gives each 12-byte
 * entry to ParseEntry, which holds type and count against kRules before ApplyEntry stores the
 * meaning. CheckLayout runs last, because defaults and strip arithmetic need the whole directory.
 * A refusal at any depth throws Stop, so the directory fields and warnings gathered by then stay
 * in the result beside the error.
 */
#include "formats/tiff_format.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <optional>

namespace formats {
namespace {

using namespace tiff;

// The first refusal ends the reading; carried out of the entry rules to DecodeTiff.
struct Stop {
  TiffError error;
};

[[noreturn]] void StructureError(int n) { throw Stop{{TiffError::Kind::kStructure, n}}; }

[[noreturn]] void EntryError(int tag, TiffError::Entry what) {
  throw Stop{{TiffError::Kind::kEntry, tag, what}};
}

// The count kind is only a filler to reach `detail` in the aggregate; for a support error it
// carries no meaning.
[[noreturn]] void SupportError(int s, TiffError::Detail detail = TiffError::Detail::kNone) {
  throw Stop{{TiffError::Kind::kSupport, s, TiffError::Entry::kIllegalCount, detail}};
}

[[noreturn]] void ReadFailure() { throw Stop{{TiffError::Kind::kRead}}; }

constexpr auto kIllegalCount = TiffError::Entry::kIllegalCount;
constexpr auto kWrongType = TiffError::Entry::kWrongType;
constexpr auto kIllegalValue = TiffError::Entry::kIllegalValue;

// ---- Tag rules

constexpr std::array<uint8_t, 13> kTypeSize{0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
// One bit for each type, counted from 1: SHORT (3) gives 4 and LONG (4) gives 8, so a tag that
// takes both has the mask 12. Type 0 has no bit and must not be passed.
constexpr uint16_t Allows(uint16_t type) { return uint16_t(1u << (type - 1)); }

// NoRule is the zero value, so a tag that MakeRules leaves out goes unchecked. Any still binds the
// type and leaves only the count free.
enum class Count : uint8_t { NoRule, One, Any, AtLeastOne, Two, Six, Twenty };
struct TagRule {
  uint16_t types = 0;
  Count count = Count::NoRule;
};

// The table is indexed by tag minus kFirstTag, 149 places for 254 to 402. It is built at compile
// time, so a tag outside that range stops the build instead of writing past the array.
constexpr std::array<TagRule, kLastTag - kFirstTag + 1> MakeRules() {
  std::array<TagRule, kLastTag - kFirstTag + 1> rules{};
  auto set = [&rules](std::initializer_list<uint16_t> tags, uint16_t types, Count count) {
    for (uint16_t tag : tags) rules[size_t(tag - kFirstTag)] = {types, count};
  };
  const uint16_t shortOrLong = Allows(kShort) | Allows(kLong);
  set({kNewSubfileType, kImageWidth, kImageLength, kRowsPerStrip}, shortOrLong, Count::One);
  set({kSubfileType, kCompression, kPhotometricInterpretation, kThresholding, kCellWidth, kCellLength, kFillOrder,
       kOrientation, kSamplesPerPixel, kPlanarConfiguration, kGrayResponseUnit, kResolutionUnit, kPredictor},
      Allows(kShort), Count::One);
  set({kBitsPerSample, kMinSampleValue, kMaxSampleValue, kGrayResponseCurve, kColorResponseCurve, kColorMap},
      Allows(kShort), Count::Any);
  set({kDocumentName, kImageDescription, kMake, kModel, kPageName, kSoftware, kArtist, kHostComputer, kCopyright},
      Allows(kAscii), Count::AtLeastOne);
  set({kStripOffsets, kStripByteCounts}, shortOrLong, Count::Any);
  set({kXResolution, kYResolution, kXPosition, kYPosition}, Allows(kRational), Count::One);
  set({kFreeOffsets, kFreeByteCounts}, Allows(kLong), Count::Any);
  set({kGroup3Options, kGroup4Options}, Allows(kLong), Count::One);
  set({kPageNumber}, Allows(kShort), Count::Two);
  set({kDateTime}, Allows(kAscii), Count::Twenty);
  set({kWhitePoint}, Allows(kRational), Count::Two);
  set({kPrimaryChromaticities}, Allows(kRational), Count::Six);
  set({kPhotoshop}, Allows(kByte), Count::Any);
  return rules;
}
constexpr auto kRules = MakeRules();

// Any and NoRule fall to the default, so a count of zero passes there and later steps must cope
// with empty values.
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

// Expects the tag after mapping. These tags must still keep their type, count and place in the
// file, but ApplyEntry drops them without a warning.
bool AcceptedAndNotUsed(int tag) {
  return (tag >= kThresholding && tag <= kCellLength) || (tag >= kDocumentName && tag <= kModel) ||
         (tag >= kMinSampleValue && tag <= kYResolution) || (tag >= kPageName && tag <= kFreeByteCounts) ||
         tag == kPageNumber || tag == kSoftware || tag == kDateTime || tag == kArtist || tag == kHostComputer ||
         tag == kCopyright;
}

// Decides whether ParseEntry loads the values. For the three tags named here ApplyEntry only
// warns, so their bytes need not be fetched.
bool UsesValues(int tag) {
  return !AcceptedAndNotUsed(tag) && tag != kPhotoshop && tag != kGroup3Options && tag != kGroup4Options;
}

// ---- Directory entries

struct Entry {
  int tag = 0;  // after the mapping of the large tag numbers
  uint16_t type = 0;
  uint32_t count = 0;
  std::array<uint8_t, 4> field{};
  std::vector<uint8_t> values;  // count values of the type, as stored
};

// Serves one reading. It holds references to the source and the result, so both must outlive it.
class Reader {
 public:
  explicit Reader(const TiffSource& source, TiffReading& reading)
      : source_(source), image_(reading.directory), warnings_(reading.warnings) {}

  void Read();

 private:
  void Bytes(uint64_t offset, std::span<uint8_t> out) const {
    if (!source_.read || !source_.read(offset, out)) ReadFailure();
  }
  // Right only once Read has set bigEndian from the first two header bytes; the same holds for
  // U32.
  uint16_t U16(const uint8_t* p) const { return TiffWord(image_.bigEndian, p); }
  uint32_t U32(const uint8_t* p) const { return TiffLong(image_.bigEndian, p); }
  void Warn(TiffWarning::Kind kind, int number = 0) { warnings_.push_back({kind, number}); }

  void LoadValues(Entry& entry) const;
  uint32_t Number(const Entry& entry, size_t i) const;
  template <typename T>
  std::vector<T> Numbers(const Entry& entry) const;
  template <size_t N>
  void Rationals(const Entry& entry, std::array<double, N>& out) const;
  void ParseEntry(const uint8_t* bytes);
  void ApplyEntry(Entry& e);
  void CheckLayout();

  const TiffSource& source_;
  TiffDirectory& image_;
  std::vector<TiffWarning>& warnings_;
  // Needed beside stripCount because a strip tag may have a count of 0, which then could not be
  // told from "not seen yet".
  bool stripCountSet_ = false;
};

// The entry's values, from the entry itself or from the file; values outside the file are a count
// that the file cannot hold.
void Reader::LoadValues(Entry& entry) const {
  // Widened before multiplying, since a 32-bit count times 8 can pass 32 bits. The type must
  // already be known to be 1 to 12.
  const uint64_t size = uint64_t(entry.count) * kTypeSize[entry.type];
  // Short values fill the field from its first byte in either byte order: one SHORT takes bytes 0
  // and 1.
  if (size <= 4) {
    entry.values.assign(entry.field.begin(), entry.field.begin() + ptrdiff_t(size));
    return;
  }
  const uint32_t offset = U32(entry.field.data());
  // The offset is tested first so that the subtraction cannot wrap. With a file of 100 bytes and
  // offset 90, a size of 12 is refused because only 10 bytes are left. This also comes before the
  // resize, so a huge count takes no memory.
  if (offset > source_.size || size > source_.size - offset) EntryError(entry.tag, kIllegalCount);
  entry.values.resize(size);
  Bytes(offset, entry.values);
}

// Value i must lie below the count. Types other than SHORT and LONG give a single byte; for a
// RATIONAL that is no usable number, and those tags go through Rationals instead.
uint32_t Reader::Number(const Entry& entry, size_t i) const {
  const uint8_t* p = entry.values.data() + i * kTypeSize[entry.type];
  switch (entry.type) {
    case kShort: return U16(p);
    case kLong: return U32(p);
    default: return *p;
  }
}

template <typename T>
std::vector<T> Reader::Numbers(const Entry& entry) const {
  // The room taken is bounded by the file, because LoadValues has already placed the values there.
  // The 16-bit form is used only for tags whose rule allows SHORT alone, so the cast cuts nothing.
  std::vector<T> numbers(entry.count);
  for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = T(Number(entry, i));
  return numbers;
}

// Reads N pairs of LONGs without looking at the count; the rules Two and Six guarantee that they
// are there.
template <size_t N>
void Reader::Rationals(const Entry& entry, std::array<double, N>& out) const {
  for (size_t i = 0; i < N; ++i) {
    const uint32_t numerator = U32(entry.values.data() + 8 * i);
    const uint32_t denominator = U32(entry.values.data() + 8 * i + 4);
    // A zero denominator gives 0 instead of a division by zero; 3127/10000 gives 0.3127.
    out[i] = denominator == 0 ? 0.0 : double(numerator) / denominator;
  }
}

// Stores or judges one entry that has passed its rule. Entries are taken in file order, so a rule
// between two tags can only be tested against what earlier entries have left in image_.
void Reader::ApplyEntry(Entry& e) {
  const int tag = e.tag;
  // Zero stands in when nothing was loaded or the count is 0; the tags that may have such a count
  // do not look at it.
  const uint32_t value = e.values.empty() ? 0 : Number(e, 0);
  switch (tag) {
    case kNewSubfileType:
      if (value != 0) Warn(TiffWarning::Kind::kUnsupportedFeature, tag);
      return;
    case kSubfileType:
      if (value != 1) Warn(TiffWarning::Kind::kUnsupportedFeature, tag);
      return;
    case kImageWidth: image_.width = value; return;
    case kImageLength: image_.length = value; return;
    case kBitsPerSample:
      if (image_.samplesPerPixel >= 0 && e.count != uint32_t(image_.samplesPerPixel)) EntryError(tag, kIllegalCount);
      image_.bitsPerSample = Numbers<uint16_t>(e);
      return;
    case kCompression:
      switch (value) {
        case kUncompressed: image_.compression = kUncompressed; return;
        // SupportError never returns, so these cases do not run into one another.
        case kHuffman: SupportError(3, TiffError::Detail::kHuffman);
        case kCcitt3: SupportError(3, TiffError::Detail::kCcitt3);
        case kCcitt4: SupportError(3, TiffError::Detail::kCcitt4);
        case kLzw:
          // Catches the planar tag coming before the compression; the planar case below catches
          // the opposite order.
          if (image_.planar == kSeparatePlanes) SupportError(8, TiffError::Detail::kLzwPlanar);
          image_.compression = kLzw;
          return;
        case kPackBits:
          if (image_.planar == kSeparatePlanes) SupportError(8, TiffError::Detail::kPackBitsPlanar);
          image_.compression = kPackBits;
          return;
        default: EntryError(tag, kIllegalValue);
      }
    case kPhotometricInterpretation:
      if (value > 4) EntryError(tag, kIllegalValue);
      image_.photometric = int16_t(value);
      return;
    case kFillOrder:
      // Order 2 is legal TIFF that is not supported, hence a support error; other values are
      // illegal in themselves.
      if (value == 2) SupportError(4);
      if (value != 1) EntryError(tag, kIllegalValue);
      return;
    case kStripOffsets:
    case kStripByteCounts: {
      // Whichever strip tag comes first sets the count and the other must match it: 8 offsets
      // followed by 7 byte counts is an illegal count of the byte count tag.
      if (stripCountSet_ && e.count != image_.stripCount) EntryError(tag, kIllegalCount);
      image_.stripCount = e.count;
      stripCountSet_ = true;
      (tag == kStripOffsets ? image_.stripOffsets : image_.stripByteCounts) = Numbers<uint32_t>(e);
      return;
    }
    case kOrientation:
      if (value < 1 || value > 8) EntryError(tag, kIllegalValue);
      // The other seven orientations are legal, so reading goes on, but the value is not kept.
      if (value != 1) Warn(TiffWarning::Kind::kSupport, 5);
      return;
    case kSamplesPerPixel:
      // Every size computation divides by it or multiplies with it.
      if (value < 1 || value > 32767) EntryError(tag, kIllegalValue);
      // The upper limit of 32767 makes the value fit, and leaves -1 free to mean "not given".
      image_.samplesPerPixel = int16_t(value);
      return;
    case kRowsPerStrip: image_.rowsPerStrip = value; return;
    case kPlanarConfiguration:
      if (value != 1 && value != 2) EntryError(tag, kIllegalValue);
      image_.planar = int16_t(value);
      if (value == 2 && (image_.compression == kLzw || image_.compression == kPackBits))
        SupportError(8, TiffError::Detail::kPlanarCompressed);
      return;
    case kGrayResponseUnit:
      if (value < 1 || value > 5) EntryError(tag, kIllegalValue);
      image_.responseUnit = uint16_t(value);
      return;
    case kResolutionUnit:
      if (value < 1 || value > 3) EntryError(tag, kIllegalValue);
      return;
    case kGrayResponseCurve:
    case kColorResponseCurve: {
      // Grey and colour curves share one field, so a second curve of either tag is refused.
      if (image_.responseCurveGiven) StructureError(4);
      if (!image_.bitsPerSample.empty()) {
        // With 8 bits a grey curve needs 256 values and a colour curve 768. A depth of 32 or more
        // yields no power and is refused.
        auto entries = PowerOfTwo(image_.bitsPerSample[0]);
        if (!entries || e.count != *entries * (tag == kColorResponseCurve ? 3 : 1)) EntryError(tag, kIllegalCount);
      }
      image_.responseCurve = Numbers<uint16_t>(e);
      image_.responseCurveGiven = true;
      return;
    }
    case kGroup3Options:
    case kGroup4Options: Warn(TiffWarning::Kind::kSupport, 3); return;
    case kPredictor:
      if (value != 1) SupportError(6);
      return;
    case kWhitePoint: Rationals(e, image_.whitePoint); return;
    case kPrimaryChromaticities: Rationals(e, image_.primaries); return;
    case kColorMap: {
      // A palette index has the bits of one sample, or with separate planes one bit of each plane;
      // before the planar configuration is known there is nothing to count against.
      if (!image_.bitsPerSample.empty() &&
          (image_.planar == kContiguous || (image_.planar == kSeparatePlanes && image_.samplesPerPixel > 0))) {
        const uint64_t indexBits =
            uint64_t(image_.bitsPerSample[0]) * uint64_t(image_.planar == kSeparatePlanes ? image_.samplesPerPixel : 1);
        // Four contiguous bits, or four planes of one bit each, both give 16 colours and so 48
        // values.
        auto entries = PowerOfTwo(indexBits);
        if (!entries || e.count != 3 * *entries) EntryError(tag, kIllegalCount);
      }
      image_.colourMap = Numbers<uint16_t>(e);
      return;
    }
    default:
      if (AcceptedAndNotUsed(tag)) return;
      Warn(TiffWarning::Kind::kUnknownTag, tag);
  }
}

// Settles one entry in a fixed order: map the tag, record its type, check type and count, see that
// the values lie in the file, then apply it.
void Reader::ParseEntry(const uint8_t* bytes) {
  Entry e;
  const uint16_t tagAsRead = U16(bytes);
  e.type = U16(bytes + 2);
  e.count = U32(bytes + 4);
  // Copied unconverted, because only type and count tell whether these bytes are values or an
  // offset.
  std::copy(bytes + 8, bytes + 12, e.field.begin());
  // Done before the range test, which would otherwise turn both of these large numbers into 402.
  e.tag = tagAsRead == kStoredCopyright ? kCopyright : tagAsRead == kStoredPhotoshop ? kPhotoshop : tagAsRead;
  if (e.tag > kLastTag) {
    Warn(TiffWarning::Kind::kTagOutOfRange, tagAsRead);
    // Tag 402 has no rule, so a stored 34665 warns twice: out of range with 34665, then unknown
    // with 402.
    e.tag = kLastTag;
  }
  const bool inTable = e.tag >= kFirstTag && e.tag <= kLastTag;
  // Capped because a type of 256 would become 0 in one byte, which means "not found".
  if (inTable) image_.entryTypes[size_t(e.tag - kFirstTag)] = uint8_t(std::min<uint16_t>(e.type, 255));
  const TagRule rule = inTable ? kRules[size_t(e.tag - kFirstTag)] : TagRule{};
  if (rule.count != Count::NoRule) {
    // The range test must come first: it guards the shift here and the lookup in kTypeSize later.
    if (e.type < 1 || e.type > 12 || !(rule.types & (1u << (e.type - 1)))) EntryError(e.tag, kWrongType);
    if (!CountKeepsRule(rule.count, e.count)) EntryError(e.tag, kIllegalCount);
    if (UsesValues(e.tag)) {
      LoadValues(e);
    } else {
      const uint64_t size = uint64_t(e.count) * kTypeSize[e.type];
      const uint32_t offset = U32(e.field.data());
      // Unused values must lie in the file too. Up to 4 bytes stand in the field itself, which is
      // then no offset.
      if (size > 4 && (offset > source_.size || size > source_.size - offset)) EntryError(e.tag, kIllegalCount);
    }
  }
  ApplyEntry(e);
}

// Fills in defaults first, since the checks after them divide by samplesPerPixel and read the
// first depth.
void Reader::CheckLayout() {
  if (image_.samplesPerPixel < 0) image_.samplesPerPixel = 1;
  if (image_.planar < 0) image_.planar = kContiguous;
  if (image_.bitsPerSample.empty()) image_.bitsPerSample = {1};
  const uint16_t firstBits = image_.bitsPerSample[0];

  if (image_.stripCount == 0) StructureError(5);
  // One strip must hold the whole image, so its row count is the image length; several strips
  // cannot be divided without the tag.
  if (image_.rowsPerStrip == kRowsPerStripNotGiven) {
    if (image_.stripCount != 1) StructureError(6);
    image_.rowsPerStrip = image_.length;
  }
  if (image_.stripOffsets.empty()) StructureError(7);
  if (image_.stripByteCounts.empty()) {
    if (image_.stripCount > 1) StructureError(8);
    Warn(TiffWarning::Kind::kStripSizesGuessed);
    const uint64_t pixels = uint64_t(image_.width) * image_.length;
    // For 100 by 50 pixels of 1 bit this gives 625 bytes. The product is capped before it can
    // overflow 64 bits, and the result again to fit 32.
    const uint64_t size = firstBits != 0 && pixels > UINT64_MAX / firstBits ? UINT64_MAX : pixels * firstBits / 8;
    image_.stripByteCounts = {uint32_t(std::min<uint64_t>(size, UINT32_MAX))};
  }

  // With separate planes the strips of all planes are listed together: 12 strips of 3 samples make
  // 4 for each plane.
  image_.stripsPerImage =
      image_.planar == kSeparatePlanes ? image_.stripCount / uint32_t(image_.samplesPerPixel) : image_.stripCount;
  const uint64_t strips = image_.stripsPerImage, rows = image_.rowsPerStrip;
  // The last strip must be needed and must suffice. For 100 rows at 30 a strip, 4 strips pass (90
  // < 100 <= 120), while 3 and 5 fail. Zero strips are caught first, as strips - 1 would wrap; a
  // length of 0 fails as well.
  if (strips == 0 || !((strips - 1) * rows < image_.length && image_.length <= strips * rows)) StructureError(9);

  if (image_.photometric < 0) StructureError(10);
  if (image_.photometric == kPalette) {
    if (image_.colourMap.empty()) StructureError(11);
    // A single plane is laid out like contiguous data, so it escapes the one-bit rule for planes
    // below.
    if (image_.planar == kSeparatePlanes && image_.samplesPerPixel == 1) image_.planar = kContiguous;
    if ((image_.planar == kContiguous && image_.samplesPerPixel > 1) ||
        (image_.planar == kSeparatePlanes && firstBits != 1))
      StructureError(11);
  }

  for (uint16_t bits : image_.bitsPerSample)
    if (bits != firstBits) SupportError(10);
  const uint32_t bitsPerPixel = uint32_t(firstBits) * uint32_t(image_.samplesPerPixel);
  // The printer rows are made from these depths only.
  if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 24) SupportError(7);
  // The cast is harmless only after the depth check above, which leaves at most 24.
  image_.bitsPerPixel = uint16_t(bitsPerPixel);
  // With separate planes a row belongs to one plane. Rows are rounded up to whole bytes: 10 pixels
  // of 1 bit take 2 bytes.
  const uint64_t rowBits = uint64_t(image_.planar == kContiguous ? bitsPerPixel : firstBits) * image_.width;
  image_.rowBytes = (rowBits + 7) / 8;
}

void Reader::Read() {
  std::array<uint8_t, 8> header{};
  // Not read through Bytes, because a file too short for a header is structure error 1 and no read
  // failure.
  if (!source_.read || !source_.read(0, header)) StructureError(1);
  const bool little = header[0] == 'I' && header[1] == 'I';
  image_.bigEndian = header[0] == 'M' && header[1] == 'M';
  // Tested before the byte order marks. Without either mark the number is read as little-endian,
  // so error 2 appears only when that reading gives 42.
  if (U16(header.data() + 2) != 42) StructureError(1);
  if (!little && !image_.bigEndian) StructureError(2);

  const uint32_t directory = U32(header.data() + 4);
  std::array<uint8_t, 2> countBytes{};
  Bytes(directory, countBytes);
  const uint16_t entries = U16(countBytes.data());
  // A table that does not lie in the file is refused before room is taken for it.
  if (uint64_t(directory) + 2 + uint64_t(entries) * 12 > source_.size) ReadFailure();
  std::vector<uint8_t> table(size_t(entries) * 12);
  Bytes(uint64_t(directory) + 2, table);
  for (size_t i = 0; i < entries; ++i) ParseEntry(table.data() + 12 * i);

  std::array<uint8_t, 4> next{};
  // These four bytes must be readable even when no directory follows; a file that ends right after
  // its entries is a read failure.
  Bytes(uint64_t(directory) + 2 + table.size(), next);
  if (U32(next.data()) != 0) Warn(TiffWarning::Kind::kSupport, 2);
  CheckLayout();
}

}  // namespace

uint16_t TiffWord(bool bigEndian, const uint8_t* p) {
  return bigEndian ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
}

// Each byte is widened to unsigned before the shift, as a byte of 0x80 or more moved up by 24
// would reach the sign bit of an int.
uint32_t TiffLong(bool bigEndian, const uint8_t* p) {
  return bigEndian ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                   : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

TiffSource TiffSourceOf(std::span<const uint8_t> bytes) {
  // The function captures the span, not the bytes, so the caller's memory must live as long as the
  // source is used.
  return TiffSource{bytes.size(), [bytes](uint64_t offset, std::span<uint8_t> out) {
                      if (offset > bytes.size() || out.size() > bytes.size() - offset) return false;
                      std::copy_n(bytes.begin() + ptrdiff_t(offset), out.size(), out.begin());
                      return true;
                    }};
}

// Only Stop is turned into an error of the result; other exceptions, such as lack of memory, pass
// to the caller.
TiffReading DecodeTiff(const TiffSource& source) {
  TiffReading reading;
  try {
    Reader(source, reading).Read();
  } catch (const Stop& stop) {
    reading.error = stop.error;
  }
  return reading;
}

}  // namespace formats
