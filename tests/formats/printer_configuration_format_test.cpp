/*
 * Checks the fixed-size printer file against bytes built independently of the encoder, then
 * changes single fields and reads them through the decoded structure. The file holds four printer
 * profiles, 50 phone numbers, the graphic positions and the number of the active printer. Stored
 * texts keep the bytes behind their length, so that decoding and encoding give back the same file.
 */
#include "formats/printer_configuration_format.h"

#include <gtest/gtest.h>

namespace formats {
namespace {

// The default file spelled out byte by byte from its description.
std::string DefaultFileBytes() {
  std::string bytes;
  for (int p = 0; p < 4; ++p) {
    // A font takes 32 bytes: length and 20 for the name, length and 10 for the command. Twenty
    // fonts and the four bytes below make a profile of 644.
    for (int f = 0; f < 20; ++f) bytes += '\x14' + std::string(20, '\xFE') + '\x0A' + std::string(10, '\0');
    bytes += std::string{10, 70, 64, 0};
  }
  // The length is 0 although the room is filled with 0xFE, so the text reads as empty.
  for (int n = 0; n < 50; ++n) bytes += '\0' + std::string(20, '\xFE');
  bytes += std::string(12, '\0');
  bytes += '\x01';
  return bytes;
}

TEST(PrinterConfigurationFormat, DefaultFileByteForByte) {
  std::string bytes = EncodePrinterConfiguration(DefaultPrinterConfiguration());
  ASSERT_EQ(bytes.size(), kPrinterConfigurationSize);
  EXPECT_EQ(bytes, DefaultFileBytes());
  // 4 * 644 + 50 * 21 + 12 + 1 = 3639.
  EXPECT_EQ(kPrinterConfigurationSize, 3639u);
}

TEST(PrinterConfigurationFormat, ReadsProfilePhonesPositionsAndActivePrinter) {
  std::string bytes = DefaultFileBytes();
  size_t profile2 = kPrinterProfileSize;
  bytes.replace(profile2 + 32, 5, "\x04" "Fett");         // font 2: "Fett",
  // The command's length byte follows the 21 bytes of the name.
  bytes.replace(profile2 + 32 + 21, 3, "\x02\x1B" "E");  // ESC E
  bytes[profile2 + 640] = 5;
  bytes[profile2 + 641] = 60;
  bytes[profile2 + 642] = 50;
  bytes[profile2 + 643] = 4;
  bytes.replace(kApartmentPhoneOffset + 2 * 21, 8, "\x07" "0301234");  // flat 3
  // The explicit size 4 is needed because the literal contains a zero byte that would otherwise
  // end it.
  bytes.replace(kGraphicPositionOffset + 4, 4, std::string("\x34\x12\x03\x00", 4));    // kind 2: 0x1234, 3 lines
  // Printers count from 1, so this selects profile index 1, the one changed above.
  bytes[kActivePrinterOffset] = 2;

  std::optional<PrinterConfiguration> c = DecodePrinterConfiguration(bytes);
  ASSERT_TRUE(c);
  const PrinterProfile& p = ActiveProfile(*c);
  EXPECT_EQ(p.fonts[1].name.Text(), "Fett");
  EXPECT_EQ(p.fonts[1].command.Text(), "\x1B" "E");
  EXPECT_EQ(p.fonts[0].command.Text(), std::string(10, '\0'));
  EXPECT_EQ(p.margin, 5);
  EXPECT_EQ(p.width, 60);
  EXPECT_EQ(p.pageLength, 50);
  EXPECT_EQ(p.graphicsType, 4);
  EXPECT_EQ(c->phones[2].Text(), "0301234");
  EXPECT_EQ(c->phones[3].Text(), "");
  EXPECT_EQ(c->graphicPositions[1], (GraphicPosition{0x1234, 3}));
  // The bytes behind the shortened font name stay as they were.
  EXPECT_EQ(EncodePrinterConfiguration(*c), bytes);
}

TEST(PrinterConfigurationFormat, SizesActivePrinterAndOverlongLengths) {
  std::string bytes = DefaultFileBytes();
  EXPECT_FALSE(DecodePrinterConfiguration(bytes.substr(0, kPrinterConfigurationSize - 1)));
  EXPECT_TRUE(DecodePrinterConfiguration(bytes + "x"));

  // Numbers outside 1 to 4 fall back to the first profile.
  for (int active : {0, 5, 255}) EXPECT_EQ(ActiveProfileIndex(uint8_t(active)), 0u) << active;
  EXPECT_EQ(ActiveProfileIndex(4), 3u);

  bytes[kApartmentPhoneOffset] = char(200);  // more than the 20 characters the entry holds
  std::optional<PrinterConfiguration> c = DecodePrinterConfiguration(bytes);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->phones[0].Text(), std::string(20, '\xFE'));
  // The length is capped when the text is read; the stored 200 itself is written back unchanged.
  EXPECT_EQ(EncodePrinterConfiguration(*c), bytes);
}

TEST(PrinterConfigurationFormat, SetKeepsTheBytesBehindTheText) {
  StoredText<20> text;
  text.Set("abcdef");
  text.Set("xy");
  EXPECT_EQ(text.Text(), "xy");
  // Index 0 is the length. After the second Set the bytes are 2, x, y, c, and so on.
  EXPECT_EQ(text.bytes[3], 'c');
  text.Set(std::string(30, 'z'));
  EXPECT_EQ(text.Text(), std::string(20, 'z'));
}

}  // namespace
}  // namespace formats
