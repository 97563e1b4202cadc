// The export lines for the word processor, byte for byte.
#include "formats/export_format.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace formats {
namespace {

// Fields not set here stay empty but still take their place in the line, as the two empty ones
// between 030/1 and 030/9 show.
ExportAddress Berg() {
  ExportAddress a;
  a.salutation = "Frau";
  a.opening = "Sehr geehrte Frau";
  a.firstName = "Anna";
  a.surname = "M\x81ller";  // ü in code page 437
  a.street = "Gro\xE1" "e Str. 1";  // ß
  a.postcodeAndTown = "12345 Dorf";
  a.telephonePrivate = "030/1";
  a.faxWork = "030/9";
  return a;
}

// Amounts are pairs of DM and euros. The DM side adds up: 7 * 85 + 40 = 635, less 200 leaves 435.
// The euro side need not, as each amount is rounded by itself: 325 - 102 is 223, yet the rest is
// 222.
ExportStay Week() {
  ExportStay s;
  s.arrival = " 5. 3.1997";
  s.departure = "12. 3.1997";
  s.flat = '3';
  s.flatTelephone = "0123/456";
  s.persons = '4';
  s.pricePerNight = {85, 43};
  s.nights = 7;
  s.total = {635, 325};
  s.extraAmount = {40, 20};
  s.downPayment = {200, 102};
  s.rest = {435, 222};
  return s;
}

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '\t')) fields.push_back(field);
  // getline reports no empty field after a final tab, so "a\t" would give one field instead of two
  // and the counts below would be wrong.
  if (!line.empty() && line.back() == '\t') fields.emplace_back();
  return fields;
}

// Ten address fields come first, then sixteen for the stay. The texts are converted to the Windows
// character set, where 0x80 is the euro sign. The conversion turns an incoming 0x80 into 0xC7, so
// the sign cannot be put in as 0x80 before that step.
TEST(ExportFormat, LetterLineWithExtraAmountAndDownPayment) {
  EXPECT_EQ(EncodeLetterLine(Berg(), Week()),
            "Frau\tSehr geehrte Frau M\xFCller!\tAnna\tM\xFCller\tGro\xDF" "e Str. 1\t12345 Dorf\t030/1\t\t\t030/9\t"
            " 5. 3.1997\t12. 3.1997\t3\t0123/456\t4\t85\t43\t7\t635\t325\t"
            "40,- DM\t20,- \x80\t200,- DM\t102,- \x80\t435\t222\r\n");
}

TEST(ExportFormat, AnAmountOfZeroLeavesItsTwoFieldsEmpty) {
  ExportStay s = Week();
  s.extraAmount = {};
  s.downPayment = {};
  s.rest = s.total;
  const std::string line = EncodeLetterLine(Berg(), s);
  // Five tabs in a row enclose four empty fields, two for each amount. The columns behind them
  // keep their positions, so the count stays at 26.
  EXPECT_NE(line.find("\t635\t325\t\t\t\t\t635\t325\r\n"), std::string::npos) << line;
  EXPECT_EQ(Split(line.substr(0, line.size() - 2)).size(), 26u);
}

TEST(ExportFormat, ACoupleIsGreetedTwice) {
  ExportAddress a = Berg();
  a.salutation = "Herrn und Frau";
  a.secondOpening = "Sehr geehrter Herr";
  // AddressPart still has the umlaut as 0x81. The change to 0xFC shows up in the finished lines.
  EXPECT_EQ(Split(AddressPart(a))[1], "Sehr geehrte Frau M\x81ller! Sehr geehrter Herr M\x81ller!");
}

TEST(ExportFormat, ANegativeRestKeepsItsMinus) {
  ExportStay s = Week();
  s.rest = {-65, -33};
  const std::string line = EncodeLetterLine(Berg(), s);
  EXPECT_EQ(line.substr(line.size() - 9), "-65\t-33\r\n");
}

TEST(ExportFormat, FieldsNeverCarryTheirOwnSeparators) {
  ExportAddress a = Berg();
  a.street = "Hof\t2\r\n";
  ExportStay s = Week();
  s.flatTelephone = "01\t2";
  const std::string line = EncodeLetterLine(a, s);
  ASSERT_EQ(line.substr(line.size() - 2), "\r\n");
  std::vector<std::string> fields = Split(line.substr(0, line.size() - 2));
  ASSERT_EQ(fields.size(), 26u);
  // Tab, carriage return and line feed each become one blank, so the street ends in two.
  EXPECT_EQ(fields[4], "Hof 2  ");
  EXPECT_EQ(fields[13], "01 2");
}

TEST(ExportFormat, AddressLineHasTenFieldsAndAtMost150Bytes) {
  EXPECT_EQ(EncodeAddressLine(Berg()),
            "Frau\tSehr geehrte Frau M\xFCller!\tAnna\tM\xFCller\tGro\xDF" "e Str. 1\t12345 Dorf\t030/1\t\t\t030/9\r\n");
  // 147, 148 and 149 characters of address part: the line end stays, the part is cut to 148.
  for (size_t length : {147u, 148u, 149u, 200u}) {
    ExportAddress a = Berg();
    a.faxWork.clear();
    // The fax number is the last field. Measuring the part with it empty tells how many x are
    // needed to reach the wanted length exactly.
    const size_t others = AddressPart(a).size();
    a.faxWork = std::string(length - others, 'x');
    const std::string line = EncodeAddressLine(a);
    // 147 gives 149 bytes; 148, 149 and 200 all give 150, the two bytes of the line end included.
    EXPECT_EQ(line.size(), std::min<size_t>(length, 148) + 2) << length;
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n") << length;
  }
}

TEST(ExportFormat, FileNamesOfTheLetterKinds) {
  EXPECT_EQ(LetterExportFileName(1), "RESERV2W.TXT");
  EXPECT_EQ(LetterExportFileName(2), "RESBES2W.TXT");
  EXPECT_EQ(LetterExportFileName(3), "RECHNU2W.TXT");
  EXPECT_EQ(LetterExportFileName(0), "");
  EXPECT_EQ(std::string(kAddressExportFile), "ADR2W.TXT");
}

// The conversion table written out as rows of 16, from 0x80 on, the way it is published.
TEST(ExportFormat, WindowsCharsetTable) {
  // Each string holds two rows. Several box-drawing characters share one substitute, so the
  // conversion cannot be undone.
  const char* const kRows[] = {
      "C7 FC E9 E2 E4 E0 E5 E7 EA EB E8 EF EE EC C4 C5", "C9 E6 C6 F4 F6 F2 FB F9 FF D6 DC A2 A3 A5 50 66",
      "E1 ED F3 FA F1 D1 AA BA BF 2D AC BD BC A1 AB BB", "23 23 23 7C 3C 3C 3C AC AC 3C 7C AC 2F 2F 2F AC",
      "5C 5E 76 3E 2D 2B 3E 3E 5C 2F 5E 76 3E 3D 2B 5E", "5E 76 76 5C 5C 2F 2F 2B 2B 2F 2F 23 2D 7C 7C BA",
      "61 DF 54 50 53 73 B5 74 A4 44 4F 64 38 F8 80 6E", "3D B1 3E 3C 66 4A F7 3D B0 B7 B7 D7 B3 B2 23 00",
  };
  std::string all;
  // The string includes a zero byte, so the conversion must go by the string's length and not stop
  // there.
  for (int b = 0; b < 256; ++b) all += char(b);
  const std::string converted = ToWindowsCharset(all);
  ASSERT_EQ(converted.size(), 256u);
  for (int b = 0; b < 0x80; ++b) EXPECT_EQ(uint8_t(converted[size_t(b)]), b);
  for (int row = 0; row < 8; ++row) {
    std::istringstream in(kRows[row]);
    for (int column = 0; column < 16; ++column) {
      unsigned expected = 0;
      in >> std::hex >> expected;
      // Row 6, column 1 is 0x80 + 96 + 1 = 0xE1, for which the table expects 0xDF.
      const int b = 0x80 + row * 16 + column;
      EXPECT_EQ(uint8_t(converted[size_t(b)]), expected) << std::hex << b;
    }
  }
}

}  // namespace
}  // namespace formats
