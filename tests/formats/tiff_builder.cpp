/*
 * Writes a small TIFF file in either byte order: an eight-byte header, the directory at offset 8,
 * the values too long for their entries, then the image bytes. Build goes over the entries twice,
 * first to learn how much room the long values take and so where the image starts, then to write
 * them. It neither sorts nor checks the entries, so tests can make broken files by changing the
 * result of SmallBilevel.
 */
#include "tiff_builder.h"

#include <algorithm>

namespace formats::testing {
namespace {

size_t TypeSize(uint16_t type) {
  // Indexed by the type number; a type beyond the table is written with four bytes a value.
  static constexpr uint8_t kSizes[13] = {4, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
  return type < 13 ? kSizes[type] : 4;
}

void Put(std::vector<uint8_t>& out, bool bigEndian, uint64_t value, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) {
    const size_t shift = 8 * (bigEndian ? bytes - 1 - i : i);
    out.push_back(uint8_t(value >> shift));
  }
}

}  // namespace

std::vector<uint8_t> TestTiff::Build() const {
  std::vector<uint8_t> out;
  out.push_back(bigEndian ? 'M' : 'I');
  out.push_back(bigEndian ? 'M' : 'I');
  Put(out, bigEndian, 42, 2);
  Put(out, bigEndian, 8, 4);
  // Header, entry count, 12 bytes an entry, offset of the next directory. The nine entries of
  // SmallBilevel give 8 + 2 + 108 + 4 = 122, and since their values all fit into the entries, the
  // image starts there.
  const size_t directoryEnd = 8 + 2 + 12 * entries.size() + 4;

  // The values of every entry as stored, then where they go.
  std::vector<std::vector<uint8_t>> stored;
  size_t extra = directoryEnd;
  for (const TestEntry& e : entries) {
    std::vector<uint8_t> bytes;
    const size_t size = TypeSize(e.type);
    for (uint32_t v : e.values) {
      if (e.type == 5 || e.type == 10) Put(bytes, bigEndian, v, 4);  // rationals: numerator, denominator
      else Put(bytes, bigEndian, v, size);
    }
    stored.push_back(bytes);
    if (bytes.size() > 4) extra += bytes.size();
  }
  const uint32_t dataOffset = uint32_t(extra);

  Put(out, bigEndian, entries.size(), 2);
  size_t nextValue = directoryEnd;
  for (size_t i = 0; i < entries.size(); ++i) {
    const TestEntry& e = entries[i];
    std::vector<uint8_t> bytes = stored[i];
    if (e.tag == 273) {
      bytes.clear();
      // The placeholder is replaced only in this tag. For SHORT and LONG the byte count stays that
      // of the first pass, so dataOffset remains right.
      for (uint32_t v : e.values) Put(bytes, bigEndian, v == kImageDataOffset ? dataOffset : v, TypeSize(e.type));
      stored[i] = bytes;
    }
    // A count set by the test wins over the real one, so an entry can claim more values than it
    // has. A rational takes two values, hence the half.
    const uint64_t count = e.count >= 0 ? uint64_t(e.count)
                                        : (e.type == 5 || e.type == 10 ? e.values.size() / 2 : e.values.size());
    Put(out, bigEndian, e.tag, 2);
    Put(out, bigEndian, e.type, 2);
    Put(out, bigEndian, count, 4);
    if (bytes.size() <= 4) {
      bytes.resize(4, 0);
      out.insert(out.end(), bytes.begin(), bytes.end());
    } else {
      Put(out, bigEndian, nextValue, 4);
      nextValue += bytes.size();
    }
  }
  Put(out, bigEndian, nextDirectory, 4);
  // Must follow the order and the four-byte limit used for nextValue above, or the offsets in the
  // entries point to the wrong values.
  for (const auto& bytes : stored)
    if (bytes.size() > 4) out.insert(out.end(), bytes.begin(), bytes.end());
  out.insert(out.end(), imageData.begin(), imageData.end());
  return out;
}

TestTiff SmallBilevel() {
  TestTiff tiff;
  tiff.entries = {
      {256, 3, {16}}, {257, 3, {4}}, {258, 3, {1}}, {259, 3, {1}}, {262, 3, {0}},
      {273, 4, {kImageDataOffset}}, {277, 3, {1}}, {278, 3, {4}}, {279, 4, {8}},
  };
  tiff.imageData = {0xF0, 0x0F, 0xAA, 0x55, 0x00, 0xFF, 0x81, 0x18};
  return tiff;
}

TestEntry& EntryOf(TestTiff& tiff, uint16_t tag) {
  auto it = std::find_if(tiff.entries.begin(), tiff.entries.end(), [tag](const TestEntry& e) { return e.tag == tag; });
  if (it != tiff.entries.end()) return *it;
  // A new entry goes before the first larger tag, which keeps the ascending order TIFF asks for.
  // The reference returned points into the vector, so it holds only until entries are added or
  // removed.
  auto at = std::find_if(tiff.entries.begin(), tiff.entries.end(), [tag](const TestEntry& e) { return e.tag > tag; });
  return *tiff.entries.insert(at, TestEntry{tag, 3, {}});
}

void RemoveEntry(TestTiff& tiff, uint16_t tag) {
  std::erase_if(tiff.entries, [tag](const TestEntry& e) { return e.tag == tag; });
}

}  // namespace formats::testing
