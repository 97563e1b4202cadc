#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printing/tiff_data.h"

namespace printing {
namespace {

std::vector<uint8_t> DecodePackBits(const std::vector<uint8_t>& data, size_t rowBytes, bool* ok) {
  TiffFile file = TiffFileInMemory(data);
  StripReader strip(file, 0, data.size());
  std::vector<uint8_t> row(rowBytes);
  *ok = DecodePackBitsRow(strip, row);
  return row;
}

TEST(PackBits, LiteralsRunsAndNoOpsMakeExactlyOneRow) {
  struct Case {
    std::vector<uint8_t> data;
    size_t rowBytes;
    bool ok;
    std::vector<uint8_t> row;
  };
  const std::vector<Case> cases = {
      {{0x02, 1, 2, 3, 0xFE, 9}, 6, true, {1, 2, 3, 9, 9, 9}},
      {{0x80, 0x00, 7, 0x82, 5}, 128, true, [] { std::vector<uint8_t> r(128, 5); r[0] = 7; return r; }()},
      {{0xFF, 4}, 2, true, {4, 4}},
      {{0x02, 1, 2, 3}, 2, false, {0, 0}},   // a literal run over the end of the row
      {{0xFE, 1}, 3, true, {1, 1, 1}},
      {{0xFD, 1}, 3, false, {0, 0, 0}},      // a repeat over the end of the row
      {{0x03, 1, 2}, 4, false, {1, 2, 0, 0}},  // the strip ends inside a literal
      {{}, 1, false, {0}},
  };
  for (const Case& c : cases) {
    bool ok = false;
    const std::vector<uint8_t> row = DecodePackBits(c.data, c.rowBytes, &ok);
    EXPECT_EQ(ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(row, c.row);
    }
  }
}

// 9-bit codes, most significant bit first, the last byte filled up with `padding`.
std::vector<uint8_t> PackCodes(const std::vector<int>& codes, unsigned padding) {
  std::vector<uint8_t> out;
  uint32_t bits = 0;
  int count = 0;
  for (int code : codes) {
    bits = bits << 9 | uint32_t(code);
    count += 9;
    while (count >= 8) {
      count -= 8;
      out.push_back(uint8_t(bits >> count));
    }
  }
  if (count > 0) out.push_back(uint8_t(bits << (8 - count) | (padding & ((1u << (8 - count)) - 1))));
  return out;
}

TEST(Lzw, StringsRunAcrossRowsAndTheCodeOfTheNextFreeEntryRepeatsThePrevious) {
  // A, B, AB, then 260 before it is in the table: AB + A.
  const std::vector<uint8_t> data = PackCodes({256, 'A', 'B', 258, 260, 257}, 0);
  TiffFile file = TiffFileInMemory(data);
  StripReader strip(file, 0, data.size());
  LzwDecoder lzw;
  lzw.Start();
  std::vector<uint8_t> row(3);
  ASSERT_EQ(lzw.DecodeRow(strip, row), LzwDecoder::Result::Row);
  EXPECT_EQ(std::string(row.begin(), row.end()), "ABA");
  ASSERT_EQ(lzw.DecodeRow(strip, row), LzwDecoder::Result::Row);
  EXPECT_EQ(std::string(row.begin(), row.end()), "BAB");
  // One byte is left when the end code comes.
  EXPECT_EQ(lzw.DecodeRow(strip, row), LzwDecoder::Result::Corrupt);
}

TEST(Lzw, EndCodeWithBitsLeftThatAreNotZeroWarns) {
  const std::vector<uint8_t> data = PackCodes({256, 'A', 'B', 258, 260, 257}, 3);
  TiffFile file = TiffFileInMemory(data);
  StripReader strip(file, 0, data.size());
  LzwDecoder lzw;
  lzw.Start();
  std::vector<uint8_t> row(7);
  ASSERT_EQ(lzw.DecodeRow(strip, row), LzwDecoder::Result::Row);
  EXPECT_EQ(std::string(row.begin(), row.end()), "ABABABA");
  EXPECT_EQ(lzw.FinishStrip(strip), "Warning: EoI and ShiftReg=$00000003 (last 2 bits not yet used)\r\n");

  const std::vector<uint8_t> clean = PackCodes({256, 'A', 'B', 258, 260, 257}, 0);
  TiffFile cleanFile = TiffFileInMemory(clean);
  StripReader cleanStrip(cleanFile, 0, clean.size());
  lzw.Start();
  ASSERT_EQ(lzw.DecodeRow(cleanStrip, row), LzwDecoder::Result::Row);
  EXPECT_EQ(lzw.FinishStrip(cleanStrip), "");
}

TEST(Lzw, CodesThatNoTableCanHoldAreCorrupt) {
  for (const std::vector<int>& codes : {std::vector<int>{256, 'A', 300}, std::vector<int>{256, 258},
                                        std::vector<int>{256, 'A'} /* data ends */}) {
    const std::vector<uint8_t> data = PackCodes(codes, 0);
    TiffFile file = TiffFileInMemory(data);
    StripReader strip(file, 0, data.size());
    LzwDecoder lzw;
    lzw.Start();
    std::vector<uint8_t> row(4);
    EXPECT_EQ(lzw.DecodeRow(strip, row), LzwDecoder::Result::Corrupt);
  }
}

TEST(StripReader, EndsAtTheByteCountOrTheEndOfTheFile) {
  std::vector<uint8_t> data(5000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i);
  TiffFile file = TiffFileInMemory(data);
  for (auto [offset, count, expected] : {std::tuple<uint64_t, uint64_t, size_t>{10, 3000, 3000},
                                         {4000, 3000, 1000}, {6000, 10, 0}, {0, UINT64_MAX, 5000}}) {
    StripReader strip(file, offset, count);
    size_t n = 0;
    for (int b; (b = strip.Next()) >= 0; ++n) ASSERT_EQ(b, uint8_t(offset + n));
    EXPECT_EQ(n, expected);
  }
}

}  // namespace
}  // namespace printing
