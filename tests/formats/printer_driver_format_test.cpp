/*
 * Covers the two parts of a printer driver: the description with its labelled control sequences
 * and the 16-byte module with the band geometry. Both are encoded, decoded and damaged on purpose
 * to show which input the decoders refuse. The built-in drivers must pass the same decoders, and
 * their modules feed the band encoder at the end.
 */
#include "formats/printer_driver_format.h"

#include <gtest/gtest.h>

namespace formats {
namespace {

// One byte holds the length, so a sequence can have up to 255 bytes.
std::string Sequence(std::string_view label, std::string_view s) {
  return std::string(label) + char(uint8_t(s.size())) + std::string(s);
}

TEST(PrinterDriverFormat, DescriptionBytesBothWays) {
  // Labels are 12 characters long, padded with a blank before the colon where needed. The word
  // "none" marks a sequence that is not sent.
  std::string bytes = Sequence("GRAFIKSTART:", "\x1B@") + Sequence("GRAFIKENDE :", "none") + Sequence("RUECKSCHUB :", "\x1Bj\x24");
  // Bytes after the third sequence do not disturb decoding, and encoding leaves them out.
  std::optional<PrinterDriverDescription> d = DecodeDriverDescription(bytes + "ignored");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->start, "\x1B@");
  EXPECT_FALSE(IsSent(d->end));
  EXPECT_EQ(d->reverse, "\x1Bj\x24");
  EXPECT_EQ(EncodeDriverDescription(*d), bytes);
}

TEST(PrinterDriverFormat, CorruptDescriptions) {
  std::string good = Sequence("GRAFIKSTART:", "none") + Sequence("GRAFIKENDE :", "none") + Sequence("RUECKSCHUB :", "none");
  ASSERT_TRUE(DecodeDriverDescription(good));
  std::string badLabel = good;
  badLabel[5] = 'x';
  std::string announcesMore = good;
  // Offset 12, right behind the first label, is the length byte. With 9 instead of 4 the sequence
  // takes five characters of the next label.
  announcesMore[12] = 9;  // the start sequence would run into the next label
  for (const std::string& bytes : {badLabel, announcesMore, good.substr(0, good.size() - 1),
                                   Sequence("GRAFIKSTART:", "") + Sequence("GRAFIKENDE :", "") + "RUECKSCHUB :"})
    EXPECT_FALSE(DecodeDriverDescription(bytes)) << bytes;
  // 39 bytes with three empty sequences is the shortest description.
  std::string shortest = Sequence("GRAFIKSTART:", "") + Sequence("GRAFIKENDE :", "") + Sequence("RUECKSCHUB :", "");
  // Three times a 12-character label and a length byte.
  EXPECT_EQ(shortest.size(), kDriverDescriptionMinimum);
  EXPECT_TRUE(DecodeDriverDescription(shortest));
}

TEST(PrinterDriverFormat, DriverCodeFileAndModule) {
  DriverModule m = *StandardDriverModule("EPSON8");
  std::string module = EncodeDriverModule(m);
  EXPECT_EQ(module, std::string("BAND\x01\x00\x08\x00\x3C\x00\x48\x00\xD8\x00\x3C\x04", 16));
  std::string file = EncodeDriverCode(module);
  // The code file puts the module's length in front, low byte first: 16 is 0x10 0x00. A single
  // byte is too short to hold it, so there is no length.
  EXPECT_EQ(file.substr(0, 2), std::string("\x10\x00", 2));
  EXPECT_EQ(DriverCodeLength(file), 16);
  EXPECT_EQ(DriverCodeLength("\x10"), std::nullopt);
  EXPECT_EQ(DecodeDriverModule(module), m);
  // 72 dots down make 18 rows, and 60 dots across make one dot a column.
  EXPECT_EQ(m.RowsPerBand(), 18);
  EXPECT_EQ(m.DotsPerColumn(), 1);
}

TEST(PrinterDriverFormat, ModulesThatBreakAnInvariant) {
  std::string good = EncodeDriverModule(*StandardDriverModule("EPSON24"));
  // Works on a copy, so each case breaks the module in one place only.
  auto changed = [&](size_t at, char value) {
    std::string s = good;
    s[at] = value;
    return s;
  };
  // The two-byte numbers are low byte first: 5 at offset 11 gives 5 * 256 + 180 = 1460. The last
  // two cases show that the size must be exactly 16, where a description may have bytes behind it.
  for (const std::string& bytes : {changed(0, 'X'), changed(4, 3), changed(6, 9), changed(7, 1), changed(12, 0),
                                   changed(8, 7) /* 7 dots across is no multiple of 60 */, changed(15, 0),
                                   changed(11, 5) /* 1460 dots down: 365 rows a band */,
                                   good.substr(0, 15), good + "x"})
    EXPECT_FALSE(DecodeDriverModule(bytes));
  EXPECT_TRUE(DecodeDriverModule(good));
  DriverModule wide = *StandardDriverModule("HP");
  wide.dotsAcross = 17 * 60;  // 17 dots a column
  EXPECT_FALSE(DecodeDriverModule(EncodeDriverModule(wide)));
  // Sixteen dots a column is the most that is accepted.
  wide.dotsAcross = 16 * 60;
  EXPECT_TRUE(DecodeDriverModule(EncodeDriverModule(wide)));
}

TEST(PrinterDriverFormat, EveryStandardDriverDecodes) {
  for (std::string_view stem : {"EPSON8", "EPSON24", "EPSONBJ", "HP"}) {
    std::optional<PrinterDriverDescription> d = StandardDriverDescription(stem);
    ASSERT_TRUE(d) << stem;
    // Comparing with the optional d also catches a failed decode, which would be an empty value.
    EXPECT_EQ(DecodeDriverDescription(EncodeDriverDescription(*d)), d);
    EXPECT_EQ(DecodeDriverModule(EncodeDriverModule(*StandardDriverModule(stem))), StandardDriverModule(stem));
  }
  EXPECT_FALSE(IsSent(StandardDriverDescription("EPSONBJ")->reverse));  // an ink jet cannot go back
  EXPECT_FALSE(StandardDriverDescription("EPSON9"));
}

// A band without columns (a letterhead zero pixels wide) moves the paper as a blank band does and
// sends no dots.
TEST(PrinterDriverFormat, AnEmptyBandFeedsThePaperOnly) {
  for (std::string_view stem : {"EPSON8", "EPSON24", "EPSONBJ", "HP"}) {
    const BandEncoder encoder(*StandardDriverModule(stem));
    std::string empty, blank;
    encoder.Encode("", empty);
    encoder.Encode(std::string(8, '\0'), blank);
    // Without this check two empty outputs would count as equal and the comparison below would
    // prove nothing.
    EXPECT_FALSE(empty.empty()) << stem;
    EXPECT_EQ(empty, blank) << stem;
  }
}

}  // namespace
}  // namespace formats
