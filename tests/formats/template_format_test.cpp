/*
 * Checks that a template splits into its parts and goes back to the same bytes. Each line is
 * stored as a length byte, the text and CR LF: 99 body lines, the line with the formula count,
 * then the formulas. Whatever follows is kept as rest, and the count line is kept as text, so
 * encoding loses nothing. Formula lines stay raw in DecodeTemplate and are taken apart in a second
 * step by DecodeFormulaDefinition.
 */
#include "formats/template_format.h"

#include <gtest/gtest.h>

namespace formats {
namespace {

// The length byte counts the text alone, without CR LF, so a text may have at most 255 characters.
std::string Line(std::string_view text) { return char(uint8_t(text.size())) + std::string(text) + "\r\n"; }

// 99 body lines (line i holds "Li"), the count line and the formula lines.
std::string TemplateBytes(std::string_view count, std::initializer_list<std::string_view> formulas) {
  std::string bytes;
  for (int i = 1; i <= 99; ++i) bytes += Line("L" + std::to_string(i));
  bytes += Line(count);
  for (std::string_view f : formulas) bytes += Line(f);
  return bytes;
}

TEST(TemplateFormat, DecodesBodyCountAndFormulasAndEncodesTheSameBytes) {
  std::string bytes = TemplateBytes(" 2", {"  5   3  \x12*\x11;", " 10   0  \x03 "}) + "tail";
  TemplateDecoding d = DecodeTemplate(bytes);
  ASSERT_EQ(d.error, TemplateError::kNone);
  EXPECT_EQ(d.letterTemplate.body[0], "L1");
  EXPECT_EQ(d.letterTemplate.body[98], "L99");
  EXPECT_EQ(d.letterTemplate.formulaCountLine, " 2");
  ASSERT_EQ(d.letterTemplate.formulaLines.size(), 2u);
  EXPECT_EQ(d.letterTemplate.rest, "tail");
  EXPECT_EQ(EncodeTemplate(d.letterTemplate), bytes);

  FormulaDefinition f = DecodeFormulaDefinition(d.letterTemplate.formulaLines[0]);
  EXPECT_EQ(f.width, 5);
  EXPECT_EQ(f.maxLength, 3);
  EXPECT_EQ(f.text, "\x12*\x11");  // the last character is not part of the formula
}

TEST(TemplateFormat, MoreThan28FormulasKeepTheUnreachableLinesAsRest) {
  std::vector<std::string> lines(30, "  1   0  1+1 ");
  std::string bytes = TemplateBytes("30", {});
  for (const std::string& l : lines) bytes += Line(l);
  TemplateDecoding d = DecodeTemplate(bytes);
  ASSERT_EQ(d.error, TemplateError::kNone);
  EXPECT_EQ(d.letterTemplate.formulaLines.size(), kMaxFormulas);
  EXPECT_EQ(d.letterTemplate.rest, Line(lines[0]) + Line(lines[0]));
  EXPECT_EQ(EncodeTemplate(d.letterTemplate), bytes);
}

TEST(TemplateFormat, ErrorsNameTheKindAndTheLine) {
  std::string whole = TemplateBytes("1", {"  1   0  1+1 "});
  struct Case {
    std::string bytes;
    TemplateError error;
    size_t line;
  } cases[] = {
      {"", TemplateError::kEndsEarly, 1},
      {whole.substr(0, 2), TemplateError::kDamagedLine, 1},           // length byte, one character
      {Line("A").substr(0, 3) + "X\n", TemplateError::kDamagedLine, 1},  // no CR LF after the text
      {whole.substr(0, whole.size() - Line("  1   0  1+1 ").size()), TemplateError::kEndsEarly, 101},
      {whole.substr(0, whole.size() - 1), TemplateError::kDamagedLine, 101},
      {TemplateBytes("x1", {}), TemplateError::kBadFormulaCount, 100},
  };
  for (const Case& c : cases) {
    TemplateDecoding d = DecodeTemplate(c.bytes);
    EXPECT_EQ(d.error, c.error) << c.line;
    EXPECT_EQ(d.failedLine, c.line);
  }
}

TEST(TemplateFormat, LinesOver80CharactersAreKeptAsStored) {
  std::string bytes = TemplateBytes("0", {});
  std::string longLine(200, 'x');
  // Replaces the five stored bytes of "L1" (length, two characters, CR LF) by 205, so the lines
  // behind it move and can only be found through the length byte.
  bytes.replace(0, Line("L1").size(), Line(longLine));
  TemplateDecoding d = DecodeTemplate(bytes);
  ASSERT_EQ(d.error, TemplateError::kNone);
  EXPECT_EQ(d.letterTemplate.body[0], longLine);
  EXPECT_EQ(EncodeTemplate(d.letterTemplate), bytes);
}

// Columns count from 1: the width ends in column 3, the maximum length in column 7, column 8 may
// hold the cents comma, and the text starts in column 10 and ends before the last character. In "
// 7   1  X" the X is in column 10 and also last, so the text is empty.
TEST(TemplateFormat, FormulaDefinitionFields) {
  struct Case {
    std::string_view line;
    uint8_t width, maxLength;
    std::string_view text;
    bool cents = false;
  } cases[] = {
      {"  5   3  \x12*\x11;", 5, 3, "\x12*\x11"},
      {"999 256  1 ", 255, 255, "1"},  // 8-bit fields hold at most 255
      {" x5  ab  2 ", 0, 0, "2"},      // not a number: 0
      {"  7", 7, 0, ""},
      {"  7   1  X", 7, 1, ""},  // the only text character is the last one
      {"  8   0, 1 ", 8, 0, "1", true},   // ',' in column 8: to the cent
      {"  8   0 ,1 ", 8, 0, "1", false},  // in column 9 it is nothing
      {"  8   0,", 8, 0, "", true},
  };
  for (const Case& c : cases) {
    FormulaDefinition d = DecodeFormulaDefinition(c.line);
    EXPECT_EQ(d.width, c.width) << c.line;
    EXPECT_EQ(d.maxLength, c.maxLength) << c.line;
    EXPECT_EQ(d.text, c.text) << c.line;
    EXPECT_EQ(d.cents, c.cents) << c.line;
  }
  FormulaDefinition d{12, 0, "\x12*\x11"};
  // The encoder adds a blank at the end because decoding drops the last character; without it the
  // \x11 would be lost on the way back.
  EXPECT_EQ(EncodeFormulaDefinition(d), " 12   0  \x12*\x11 ");
  FormulaDefinition back = DecodeFormulaDefinition(EncodeFormulaDefinition(d));
  EXPECT_EQ(back.width, 12);
  EXPECT_EQ(back.text, d.text);
  EXPECT_FALSE(back.cents);
  d.cents = true;
  EXPECT_EQ(EncodeFormulaDefinition(d), " 12   0, \x12*\x11 ");
  EXPECT_TRUE(DecodeFormulaDefinition(EncodeFormulaDefinition(d)).cents);
}

TEST(TemplateFormat, FormulaCountLine) {
  // Blanks around the number are allowed and an empty line counts as 0, but a blank inside the
  // number or a sign gives no count at all.
  EXPECT_EQ(FormulaCount(" 12 "), 12u);
  EXPECT_EQ(FormulaCount(""), 0u);
  EXPECT_EQ(FormulaCount("1 2"), std::nullopt);
  EXPECT_EQ(FormulaCount("-1"), std::nullopt);
}

}  // namespace
}  // namespace formats
