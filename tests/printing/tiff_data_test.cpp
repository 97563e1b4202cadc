#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <utility>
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

// A TIFF LZW writer: early change, codes most significant bit first. With `clearAt` 0 it fills
// the table and goes on without a clear; otherwise it clears when the next free entry reaches it.
std::vector<uint8_t> EncodeLzw(const std::vector<uint8_t>& data, int clearAt) {
  std::vector<uint8_t> out;
  uint64_t bits = 0;
  int count = 0, width = 9, nextFree = 258;
  auto put = [&](int code) {
    bits = bits << width | uint64_t(code);
    count += width;
    while (count >= 8) {
      count -= 8;
      out.push_back(uint8_t(bits >> count));
    }
  };
  std::map<std::pair<int, uint8_t>, int> table;
  put(256);
  int string = data[0];
  for (size_t i = 1; i < data.size(); ++i) {
    if (auto it = table.find({string, data[i]}); it != table.end()) {
      string = it->second;
      continue;
    }
    put(string);
    if (nextFree < 4096) table[{string, data[i]}] = nextFree++;
    if (nextFree == 1 << width && width < 12) ++width;
    if (nextFree == clearAt) {
      put(256);
      table.clear();
      nextFree = 258;
      width = 9;
    }
    string = data[i];
  }
  put(string);
  put(257);
  if (count > 0) out.push_back(uint8_t(bits << (8 - count)));
  return out;
}

// Runs of one byte, noise, and copies of what came before: strings of every length.
std::vector<uint8_t> Picture(size_t size) {
  std::mt19937 random(7);
  std::vector<uint8_t> data;
  while (data.size() < size) {
    const size_t kind = random() % 3, length = 1 + random() % 300;
    if (kind == 0) {
      data.insert(data.end(), length, uint8_t(random()));
    } else if (kind == 1) {
      for (size_t i = 0; i < length % 20; ++i) data.push_back(uint8_t(random() % 4));
    } else if (data.size() > length) {
      const size_t from = random() % (data.size() - length);
      for (size_t i = 0; i < length; ++i) data.push_back(data[from + i]);
    }
  }
  data.resize(size);
  return data;
}

TEST(Lzw, AFullTableAndClearsAtEveryWidthDecodeInRowsOfAnySize) {
  const std::vector<uint8_t> picture = Picture(60000);
  for (int clearAt : {0, 4094, 1000, 600}) {
    const std::vector<uint8_t> data = EncodeLzw(picture, clearAt);
    for (size_t rowBytes : {size_t(1), size_t(5), size_t(8), size_t(12), size_t(300), picture.size()}) {
      SCOPED_TRACE(std::to_string(clearAt) + " " + std::to_string(rowBytes));
      TiffFile file = TiffFileInMemory(data);
      StripReader strip(file, 0, data.size());
      LzwDecoder lzw;
      lzw.Start();
      std::vector<uint8_t> decoded, row(rowBytes);
      while (decoded.size() < picture.size()) {
        ASSERT_EQ(lzw.DecodeRow(strip, row), LzwDecoder::Result::Row) << decoded.size();
        decoded.insert(decoded.end(), row.begin(), row.end());
      }
      EXPECT_TRUE(decoded == picture);
      EXPECT_EQ(lzw.FinishStrip(strip), "");
      EXPECT_EQ(strip.Next(), -1);  // the end code was the last
    }
  }
}

// Blank paper makes each new string one byte longer than the one before: beyond 32,896 bytes they
// are longer than 255 bytes, which TIFF allows (4,096 at most), and such images decode.
TEST(Lzw, StringsLongerThan255BytesDecode) {
  const std::vector<uint8_t> blank(72000, 0);
  const std::vector<uint8_t> data = EncodeLzw(blank, 0);
  TiffFile file = TiffFileInMemory(data);
  StripReader strip(file, 0, data.size());
  LzwDecoder lzw;
  lzw.Start();
  std::vector<uint8_t> row(blank.size(), 0xFF);
  ASSERT_EQ(lzw.DecodeRow(strip, row), LzwDecoder::Result::Row);
  EXPECT_TRUE(row == blank);
  EXPECT_EQ(lzw.FinishStrip(strip), "");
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
