/*
 * Builds a configuration file byte by byte, decodes it into a record and encodes that again, so
 * offsets, byte order and text lengths are checked in both directions. The codeword is a chain of
 * differences that starts at its length and runs on through filler, each byte shifted by K. The
 * codeword tests follow this chain through ScrambleCodeword and UnscrambleCodeword, with given
 * filler where exact bytes count.
 */
#include "formats/configuration_format.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace formats {
namespace {

constexpr uint8_t K = kCodewordScrambleOffset;

std::string Bytes(std::span<const uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

// A file put together byte by byte: every field at its offset.
std::string SampleFile() {
  std::string bytes(knf::kFileSize, '\0');
  // Given filler keeps the file the same on each run. One length byte, 6 letters and 23 filler
  // letters fill the 30 bytes exactly.
  StoredCodeword codeword = ScrambleCodeword("Geheim", "ABCDEFGHIJKLMNOPQRSTUVW");
  bytes.replace(0, 30, Bytes(codeword));
  // The length 12 and the text end at offset 42. The literal is split because the d would
  // otherwise be read as part of the hex escape.
  bytes.replace(30, 13, "\x0CHaus S\x81" "dhang");
  bytes.replace(43, 3, "zzz");  // ignored after the length
  bytes[60] = char(0xCE);       // 1998
  bytes[61] = char(0x07);
  bytes[62] = 4;
  bytes[63] = char(0x6D);
  bytes[64] = char(0xF4);  // 500
  bytes[65] = 1;
  bytes[66] = 0;
  bytes.replace(67, 8, "\x07" "C:\\WORD");
  return bytes;
}

TEST(ConfigurationFormat, DecodesEveryFieldAtItsOffsetAndEncodesTheSameBytesBack) {
  std::string file = SampleFile();
  ConfigurationBytes bytes{};
  std::copy(file.begin(), file.end(), bytes.begin());
  ConfigurationRecord record = DecodeConfiguration(bytes);
  EXPECT_EQ(record.houseName, "Haus S\x81" "dhang");
  EXPECT_EQ(record.accountingYear, 1998);
  EXPECT_EQ(record.numberOfFlats, 4);
  EXPECT_EQ(record.flags, 0x6D);
  EXPECT_EQ(record.depositAmount, 500);
  EXPECT_EQ(record.terminationCode, 0);
  EXPECT_EQ(record.externalEditor, "C:\\WORD");
  EXPECT_EQ(UnscrambleCodeword(record.codeword), "Geheim");

  // The bytes after a text's length are not kept; everything else comes back as it was.
  std::string expected = file;
  expected.replace(43, 3, std::string(3, '\0'));
  // Bytes 0 to 29 must match too, filler included, so the record has to carry the codeword in its
  // stored form.
  EXPECT_EQ(Bytes(EncodeConfiguration(record)), expected);
}

TEST(CodewordTest, EachCharacterIsStoredAsItsDifferenceToThePreviousOne) {
  StoredCodeword stored = ScrambleCodeword("ab", "xy");
  EXPECT_EQ(stored[0], uint8_t(2 + K));
  EXPECT_EQ(stored[1], uint8_t('a' - 2 + K));
  // 'b' - 'a' is 1, so K + 1 is stored. The casts wrap negative differences modulo 256.
  EXPECT_EQ(stored[2], uint8_t('b' - 'a' + K));
  EXPECT_EQ(stored[3], uint8_t('x' - 'b' + K));
  EXPECT_EQ(stored[4], uint8_t('y' - 'x' + K));
  // The given filler ends after two characters and zeros follow: first the step from 'y' down to
  // 0, then differences of 0, stored as plain K.
  EXPECT_EQ(stored[5], uint8_t(0 - 'y' + K));
  for (size_t i = 6; i < stored.size(); ++i) EXPECT_EQ(stored[i], K) << i;
}

TEST(CodewordTest, RoundTripsWithRandomFiller) {
  const std::string cases[] = {
      "",
      "Neunzehn Zeichen!!!",               // 19
      std::string(29, 'Z'),                // the longest that fits
      "Gr\xE1" "e aus M\x81nchen \x8E\x99\x9A\xFF",  // characters above 127
  };
  for (const std::string& plain : cases) {
    // Without a second argument the filler is random, hence the repeated runs.
    for (int run = 0; run < 20; ++run) EXPECT_EQ(UnscrambleCodeword(ScrambleCodeword(plain)), plain) << plain;
  }
  EXPECT_EQ(UnscrambleCodeword(ScrambleCodeword(std::string(35, 'q'))), std::string(29, 'q'));
}

TEST(CodewordTest, EmptyCodewordUnscramblesToEmpty) {
  StoredCodeword stored{};
  // K stands for length 0, so the arbitrary bytes behind it must not show up in the result.
  stored[0] = K;
  for (size_t i = 1; i < stored.size(); ++i) stored[i] = uint8_t(i * 37);
  EXPECT_EQ(UnscrambleCodeword(stored), "");
}

TEST(CodewordTest, StoredLengthBeyondTheFieldIsTakenAsTheField) {
  StoredCodeword stored = ScrambleCodeword(std::string(29, 'a'), "");
  stored[0] = uint8_t(250 + K);
  // Unscrambling goes on from the length it reads, so only the count is capped.
  EXPECT_EQ(UnscrambleCodeword(stored).size(), 29u);
}

TEST(CodewordTest, FillerHidesTheLength) {
  std::string filler = RandomCodewordFiller(5000);
  // The range 32 to 121 has 90 values. With 5000 draws it is practically certain that each turns
  // up.
  std::set<char> seen(filler.begin(), filler.end());
  EXPECT_EQ(*seen.begin(), char(32));
  EXPECT_EQ(*seen.rbegin(), char(121));
  EXPECT_EQ(seen.size(), 90u);

  // Two stores of the same short codeword differ after it.
  StoredCodeword a = ScrambleCodeword("abc"), b = ScrambleCodeword("abc");
  EXPECT_TRUE(std::equal(a.begin(), a.begin() + 4, b.begin()));
  EXPECT_NE(Bytes(a), Bytes(b));
}

}  // namespace
}  // namespace formats
