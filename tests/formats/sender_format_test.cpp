/*
 * Checks how sender fields are found in a text line, read and filled again. A field is a run of n
 * + 1 kNothingCode bytes, the value and one closing kNothingCode, where n is the field number, so
 * three bytes open field 2. The filling test goes from encoded placeholders to real values and
 * back, which shows that the markers survive a change of value. The last test covers the bytes a
 * value may hold and the lookup of fields by name and number.
 */
#include "formats/sender_format.h"

#include <gtest/gtest.h>

#include "formats/template_format.h"

namespace formats {
namespace {

const std::string kFE(1, char(kNothingCode));
std::string FE(size_t n) { return std::string(n, char(kNothingCode)); }

TEST(SenderFields, AreFoundByTheirRunOfInvisibleBytes) {
  struct Case {
    const char* what;
    std::string line;
    std::vector<std::pair<uint8_t, std::string>> fields;  // number, value
  };
  // An empty value needs its fill byte: without one the opening run and the closing byte would
  // merge, as in "no value", where FE(3) + kFE is just a run of four with no end. FE(9) would be
  // number 8, which no field has.
  const Case cases[] = {
      {"street alone", FE(3) + "Strandweg 1" + kFE, {{2, "Strandweg 1"}}},
      {"after text, before text", "Tel. " + FE(5) + "0381 1" + kFE + " (ab 9 Uhr)", {{4, "0381 1"}}},
      {"two with a separator", FE(2) + "Haus" + kFE + ", " + FE(4) + "1 Ort" + kFE, {{1, "Haus"}, {3, "1 Ort"}}},
      {"empty value: one fill byte", FE(6) + char(kFillCode) + kFE, {{5, ""}}},
      {"a single invisible byte is no field", kFE + "Text" + kFE, {}},
      {"no such field number", FE(9) + "x" + kFE, {}},
      {"no end", FE(3) + "Strandweg", {}},
      {"no value", FE(3) + kFE, {}},
      // An invisible byte right before a field makes its run one longer: the next field's number.
      {"preceded by an invisible byte", kFE + FE(3) + "Strandweg 1" + kFE, {{3, "Strandweg 1"}}},
  };
  for (const Case& c : cases) {
    std::vector<SenderFieldAt> found = FindSenderFields(c.line);
    ASSERT_EQ(found.size(), c.fields.size()) << c.what;
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].number, c.fields[i].first) << c.what;
      EXPECT_EQ(SenderFieldValue(c.line, found[i]), c.fields[i].second) << c.what;
    }
  }
}

TEST(SenderFields, FillingChangesTheValuesOnly) {
  // The literal is split after \xE1 because a hex escape takes in every hex digit that follows,
  // and the "e" is one.
  const std::string line = "\x9D" + EncodeSenderField(sender::kHouse, "[Haus]") + "\x9C - " +
                           EncodeSenderField(sender::kStreet, "[Stra\xE1" "e]") + " - Tel. " +
                           EncodeSenderField(sender::kTelephone, "[Telefon]");
  EXPECT_EQ(line, "\x9D" + FE(2) + "[Haus]" + kFE + "\x9C - " + FE(3) + "[Stra\xE1" "e]" + kFE + " - Tel. " + FE(5) +
                      "[Telefon]" + kFE);
  // A field that the line lacks is passed over, and the empty telephone value is written as one
  // fill byte so that the field can be found again.
  std::string filled = FillSenderFields(line, {{sender::kStreet, "Am Deich 12"}, {sender::kTelephone, ""},
                                               {sender::kEmail, "not in this line"}});
  EXPECT_EQ(filled, "\x9D" + FE(2) + "[Haus]" + kFE + "\x9C - " + FE(3) + "Am Deich 12" + kFE + " - Tel. " + FE(5) +
                        char(kFillCode) + kFE);
  // Filled again, from the filled line: the fields are found where they now are.
  EXPECT_EQ(FillSenderFields(filled, {{sender::kStreet, "[Stra\xE1" "e]"}, {sender::kTelephone, "[Telefon]"}}), line);
  EXPECT_EQ(FillSenderFields("no fields here", {{sender::kHouse, "x"}}), "no fields here");
}

TEST(SenderFields, ValuesHoldOnlyBytesThatPrintAsThemselves) {
  for (uint8_t byte : {uint8_t('A'), uint8_t(' '), uint8_t(0x84), uint8_t(0xE1), uint8_t('@'), uint8_t(0x9B)})
    EXPECT_TRUE(IsPlainValueByte(byte)) << int(byte);
  // Placeholders and control bytes, fonts (the pound sign), formulas (the middle dot, the degree
  // sign), the fill and the invisible byte.
  for (uint8_t byte : {uint8_t(0x05), uint8_t(0x15), uint8_t(0x1B), uint8_t(0x9C), uint8_t(0xFA), uint8_t(0xF8),
                       uint8_t(kFillCode), uint8_t(kNothingCode), uint8_t(0xFF)})
    EXPECT_FALSE(IsPlainValueByte(byte)) << int(byte);
  EXPECT_EQ(UnfilledSenderValue(*FindSenderField("PLZ Ort")), "[PLZ Ort]");
  EXPECT_EQ(FindSenderField(sender::kTaxNumber)->name, std::string("Steuernummer"));
  // The name is looked up in UTF-8, two bytes for the sharp s, while values in a line hold it as
  // the single byte 0xE1.
  EXPECT_EQ(FindSenderField("Stra\xC3\x9F" "e")->number, sender::kStreet);
}

}  // namespace
}  // namespace formats
