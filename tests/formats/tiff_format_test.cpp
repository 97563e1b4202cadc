/*
 * Runs DecodeTiff over files built in memory. DecodeChanged starts from the valid SmallBilevel
 * image, lets a test change it, builds it and decodes the result, so a case shows just what
 * departs from a good file. The tests cover the three ways a reading can go: a full directory
 * without warnings, warnings with a directory that is still filled, and an error that ends the
 * reading. Broken headers are given as raw bytes, because the builder always writes a proper one.
 */
#include "formats/tiff_format.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tiff_builder.h"

namespace formats {
namespace {

using testing::EntryOf;
using testing::RemoveEntry;
using testing::SmallBilevel;
using testing::TestTiff;
using Kind = TiffError::Kind;
using Warning = TiffWarning::Kind;

TiffReading Decode(const std::vector<uint8_t>& file) { return DecodeTiff(TiffSourceOf(file)); }

// The change is applied before Build, so it still sees kImageDataOffset in the strip offsets and
// may add entries without correcting any offset.
TiffReading DecodeChanged(const std::function<void(TestTiff&)>& change, bool bigEndian = false) {
  TestTiff tiff = SmallBilevel();
  tiff.bigEndian = bigEndian;
  change(tiff);
  return Decode(tiff.Build());
}

TEST(TiffFormat, TheDirectoryInBothByteOrders) {
  for (bool bigEndian : {false, true}) {
    const std::vector<uint8_t> file = [&] {
      TestTiff tiff = SmallBilevel();
      tiff.bigEndian = bigEndian;
      // Four numbers make two rationals, 1/2 and 1/4, which a double holds exactly, so they can be
      // compared with EXPECT_EQ. Their 16 bytes do not fit into the entry and are stored behind
      // the directory.
      EntryOf(tiff, tiff::kWhitePoint) = {tiff::kWhitePoint, tiff::kRational, {1, 2, 1, 4}};
      return tiff.Build();
    }();
    ASSERT_EQ(file[0], bigEndian ? 'M' : 'I');
    const TiffReading reading = Decode(file);
    ASSERT_FALSE(reading.error) << int(reading.error.kind) << " " << reading.error.number;
    const TiffDirectory& d = reading.directory;
    EXPECT_EQ(d.bigEndian, bigEndian);
    EXPECT_EQ(d.width, 16u);
    EXPECT_EQ(d.length, 4u);
    EXPECT_EQ(d.samplesPerPixel, 1);
    EXPECT_EQ(d.planar, tiff::kContiguous);
    EXPECT_EQ(d.bitsPerPixel, 1);
    EXPECT_EQ(d.rowBytes, 2u);
    EXPECT_EQ(d.stripCount, 1u);
    // The eight image bytes come last. With ten entries and the 16 bytes of the white point they
    // start at 8 + 2 + 120 + 4 + 16 = 150 in a file of 158 bytes.
    EXPECT_EQ(d.stripOffsets, std::vector<uint32_t>{uint32_t(file.size() - 8)});
    EXPECT_EQ(d.stripByteCounts, std::vector<uint32_t>{8});
    EXPECT_EQ(d.whitePoint[0], 0.5);
    EXPECT_EQ(d.whitePoint[1], 0.25);
    // entryTypes is indexed by the distance from the first tag and holds the type found in the
    // file, 0 for a tag that is absent.
    EXPECT_EQ(d.entryTypes[tiff::kStripOffsets - tiff::kFirstTag], tiff::kLong);
    EXPECT_EQ(d.entryTypes[tiff::kCopyright - tiff::kFirstTag], 0);
    EXPECT_TRUE(reading.warnings.empty());
  }
}

TEST(TiffFormat, WarningsAreReturnedInOrderAndTheReadingGoesOn) {
  const TiffReading reading = DecodeChanged([](TestTiff& t) {
    EntryOf(t, tiff::kNewSubfileType) = {tiff::kNewSubfileType, tiff::kLong, {1}};
    EntryOf(t, tiff::kGroup3Options) = {tiff::kGroup3Options, tiff::kLong, {0}};
    EntryOf(t, tiff::kOrientation).values = {3};
    EntryOf(t, 300).values = {1};
    // Appended instead of sorted in, so the warnings for these two come after the one for tag 300,
    // in the order of the entries.
    t.entries.push_back({40000, tiff::kShort, {1}});
    t.entries.push_back({tiff::kStoredCopyright, tiff::kAscii, {'(', 'c', 0}});
    // Without stored strip sizes the decoder has to work them out: two bytes a row times four rows
    // is 8.
    RemoveEntry(t, tiff::kStripByteCounts);
    // Offset 1 lies inside the header and is no place for a directory, yet the reading is expected
    // to end without an error.
    t.nextDirectory = 1;
  });
  ASSERT_FALSE(reading.error);
  const std::vector<std::pair<Warning, int>> expected = {
      {Warning::kUnsupportedFeature, 254}, {Warning::kSupport, 5},      {Warning::kSupport, 3},
      {Warning::kUnknownTag, 300},         {Warning::kTagOutOfRange, 40000}, {Warning::kUnknownTag, 402},
      {Warning::kSupport, 2},              {Warning::kStripSizesGuessed, 0},
  };
  // Has to stop the test on a mismatch, since the loop indexes both lists by the expected size.
  ASSERT_EQ(reading.warnings.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(reading.warnings[i].kind, expected[i].first) << i;
    EXPECT_EQ(reading.warnings[i].number, expected[i].second) << i;
  }
  EXPECT_EQ(reading.directory.entryTypes[tiff::kCopyright - tiff::kFirstTag], tiff::kAscii);
  EXPECT_EQ(reading.directory.stripByteCounts, std::vector<uint32_t>{8});  // 16 × 4 pixels of one bit
}

TEST(TiffFormat, TheFirstRefusalStopsTheReading) {
  struct Case {
    std::string what;
    std::function<void(TestTiff&)> change;
    Kind kind;
    int number;
    // Compared only when the kind is kEntry. In the other cases that name it, kIllegalCount just
    // fills the place before detail.
    TiffError::Entry entry = TiffError::Entry::kIllegalCount;
    TiffError::Detail detail = TiffError::Detail::kNone;
  };
  using E = TiffError::Entry;
  using D = TiffError::Detail;
  // One row a strip would need four strips for the four rows, but the file has a single offset,
  // hence the strip pattern error. "width twice" stores two values where one is allowed.
  const std::vector<Case> cases = {
      {"strip pattern", [](TestTiff& t) { EntryOf(t, tiff::kRowsPerStrip).values = {1}; }, Kind::kStructure, 9},
      {"no photometric", [](TestTiff& t) { RemoveEntry(t, tiff::kPhotometricInterpretation); }, Kind::kStructure, 10},
      {"width as text", [](TestTiff& t) { EntryOf(t, tiff::kImageWidth) = {tiff::kImageWidth, tiff::kAscii, {'1', 0}}; },
       Kind::kEntry, tiff::kImageWidth, E::kWrongType},
      {"width twice", [](TestTiff& t) { EntryOf(t, tiff::kImageWidth) = {tiff::kImageWidth, tiff::kLong, {16, 0}}; },
       Kind::kEntry, tiff::kImageWidth, E::kIllegalCount},
      {"compression 0", [](TestTiff& t) { EntryOf(t, tiff::kCompression).values = {0}; }, Kind::kEntry,
       tiff::kCompression, E::kIllegalValue},
      {"offsets beyond the file", [](TestTiff& t) {
         // The count claims 4000000000 LONGs, 16 GB, while two are stored. It still fits the
         // 32-bit count field, so the decoder meets it unchanged and must refuse it as a count.
         EntryOf(t, tiff::kStripOffsets) = {tiff::kStripOffsets, tiff::kLong, {40, 0}, 4000000000};
       }, Kind::kEntry, tiff::kStripOffsets, E::kIllegalCount},
      {"CCITT 3", [](TestTiff& t) { EntryOf(t, tiff::kCompression).values = {3}; }, Kind::kSupport, 3, E::kIllegalCount,
       D::kCcitt3},
      {"planar after LZW", [](TestTiff& t) {
         // SmallBilevel has no planar entry, so EntryOf inserts one by tag order, behind the
         // compression. The decoder therefore already knows of LZW when it reaches the planar
         // value.
         EntryOf(t, tiff::kCompression).values = {tiff::kLzw};
         EntryOf(t, tiff::kPlanarConfiguration).values = {2};
       }, Kind::kSupport, 8, E::kIllegalCount, D::kPlanarCompressed},
      {"16-bit grey", [](TestTiff& t) { EntryOf(t, tiff::kBitsPerSample).values = {16}; }, Kind::kSupport, 7},
  };
  for (const Case& c : cases) {
    const TiffReading reading = DecodeChanged(c.change);
    EXPECT_EQ(reading.error.kind, c.kind) << c.what;
    EXPECT_EQ(reading.error.number, c.number) << c.what;
    if (c.kind == Kind::kEntry) {
      EXPECT_EQ(reading.error.entry, c.entry) << c.what;
    }
    EXPECT_EQ(reading.error.detail, c.detail) << c.what;
  }

  // A wrong version number and a header cut to three bytes give the same error, 1; an unknown byte
  // order mark gives 2. In the last case the header is good, but 0xFFFF entries of 12 bytes would
  // need 786420 bytes in a file of ten.
  struct HeaderCase {
    std::vector<uint8_t> bytes;
    Kind kind;
    int number;
  } headers[] = {
      {{'I', 'I', 43, 0, 8, 0, 0, 0}, Kind::kStructure, 1},
      {{'I', 'I', 42}, Kind::kStructure, 1},
      {{'X', 'X', 42, 0, 8, 0, 0, 0}, Kind::kStructure, 2},
      {{'I', 'I', 42, 0, 8, 0, 0, 0, 0xFF, 0xFF}, Kind::kRead, 0},  // a table beyond the file
  };
  for (const HeaderCase& c : headers) {
    const TiffReading reading = Decode(c.bytes);
    EXPECT_EQ(reading.error.kind, c.kind);
    EXPECT_EQ(reading.error.number, c.number);
  }
}

}  // namespace
}  // namespace formats
