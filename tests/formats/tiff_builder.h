// Small hand-made TIFF files for the tests: a header, one directory of the entries given, the
// values that do not fit into an entry, and the image bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace formats::testing {

struct TestEntry {
  uint16_t tag = 0;
  uint16_t type = 3;  // SHORT
  std::vector<uint32_t> values;
  int64_t count = -1;  // -1: the number of values
};

struct TestTiff {
  bool bigEndian = false;
  std::vector<TestEntry> entries;
  std::vector<uint8_t> imageData;  // at the offset the tag 273 value 0xD47A stands for
  uint32_t nextDirectory = 0;

  std::vector<uint8_t> Build() const;
};

// A 16 × 4 bilevel image (min-is-white), uncompressed, one strip; the rows are 0xF0 0x0F, 0xAA 0x55,
// 0x00 0xFF and 0x81 0x18.
TestTiff SmallBilevel();
inline constexpr uint32_t kImageDataOffset = 0xD47A;  // placeholder replaced by the data's offset

// The entry of a tag, added when missing.
TestEntry& EntryOf(TestTiff& tiff, uint16_t tag);
void RemoveEntry(TestTiff& tiff, uint16_t tag);

}  // namespace formats::testing
