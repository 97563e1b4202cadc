/*
 * Feeds short byte strings of printer commands, in ESC/P and in PCL, to InterpretPrinterStream and
 * checks the pages that come back. Text is checked by flattening the runs of all sheets into one
 * string, cell sizes and styles by looking at a single run, and graphics by drawing the dots as
 * rows of characters. Expected positions are worked out in printer units from the inch, the column
 * and the line height, with zero at the default left margin and first line. The cases share no
 * state; each one interprets its own stream from the beginning.
 */
#include "tools/pdf/printer_stream.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace pdf {
namespace {

using namespace std::string_literals;

// The column of the default pitch, ten characters to the inch. Expected x positions are multiples
// of it unless a case changes the pitch or moves the head by a fraction of an inch.
constexpr Units kColumn = kUnitsPerInch / 10;
// Multiplies before it divides, because the integer quotient alone would be lost: 7 / 120 is 0,
// while kUnitsPerInch * 7 / 120 keeps the value. The tests compare for equality, so expected and
// interpreted sizes must round alike.
constexpr Units Inch(int numerator, int denominator) { return kUnitsPerInch * numerator / denominator; }

// Every text run as "sheet:x,y:text", x and y in printer units.
std::string Runs(const std::vector<Page>& sheets) {
  std::ostringstream out;
  // Sheets count from 0 and a sheet without text adds no line, so empty sheets cannot be seen in
  // this string; the number of sheets has to be checked on its own.
  for (size_t s = 0; s < sheets.size(); ++s) {
    for (const TextRun& run : sheets[s].text) out << s << ":" << run.x << "," << run.y << ":" << run.cp437 << "\n";
  }
  return out.str();
}

// Builds one line in exactly the format that Runs writes, newline included, so that expected
// results can be joined with + and compared as one string. A change to either format must be made
// in both.
std::string Run(int sheet, Units x, Units y, const std::string& text) {
  return std::to_string(sheet) + ":" + std::to_string(x) + "," + std::to_string(y) + ":" + text + "\n";
}

struct LayoutCase {
  const char* name;
  // Held as std::string because streams may contain NUL bytes. A literal with a NUL needs the s
  // suffix, since conversion from a plain char pointer would stop at the first one.
  std::string bytes;
  Pins pins;
  // Neighbouring characters share one run until the head moves or the style changes. With tab
  // stops at 3 and 10, for example, the third tab finds no stop and moves nothing, so y and z stay
  // together as "yz".
  std::string expected;
  size_t sheets = 1;
};

class Layout : public testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, PutsTheTextWhereThePrinterDoes) {
  const LayoutCase& c = GetParam();
  // The pin count decides the unit of the feed commands: ESC J 60 on 24 pins is 60/180 inch and
  // ESC J 72 on 9 pins is 72/216 inch, both two lines.
  std::vector<Page> sheets = InterpretPrinterStream(c.bytes, PrinterOptions{c.pins});
  EXPECT_EQ(Runs(sheets), c.expected);
  EXPECT_EQ(sheets.size(), c.sheets);
}

// One line is 1/6 inch. The spacing cases reach the same height by different units: 30/180, 10/60
// and 60/360 on 24 pins, 36/216 and 12/72 on 9 pins. That is why most of their steps are a plain
// L.
const Units L = kLineUnits;

// Literals are split after a hex escape wherever a hex digit follows, since "\x0Ea" would be read
// as one longer escape. Arguments of two bytes come low byte first. In the case of the moves, 78
// 00 is 120/60 or 2 inches, 3C 00 is 60/180 inch to the right of the cell behind "a", and C4 FF is
// -60, which takes the same distance back, so "c" lands two columns behind "a". With margins at 5
// and 8 there is room for three characters, so "abcd" breaks after "c".
INSTANTIATE_TEST_SUITE_P(
    Stream, Layout,
    testing::Values(
        LayoutCase{"CrLf", "ab\r\ncd\r\n", Pins::k24, Run(0, 0, 0, "ab") + Run(0, 0, L, "cd")},
        LayoutCase{"LineFeedReturnsTheCarriage", "ab\ncd", Pins::k24, Run(0, 0, 0, "ab") + Run(0, 0, L, "cd")},
        LayoutCase{"CarriageReturnOverprints", "abc\r__", Pins::k24, Run(0, 0, 0, "abc") + Run(0, 0, 0, "__")},
        LayoutCase{"BackspaceOverprintsOneCell", "ab\b_", Pins::k24, Run(0, 0, 0, "ab") + Run(0, kColumn, 0, "_")},
        LayoutCase{"BackspaceStopsAtTheMargin", "\b\ba", Pins::k24, Run(0, 0, 0, "a")},
        LayoutCase{"TabsEveryEightColumns", "a\tb\tc", Pins::k24,
                   Run(0, 0, 0, "a") + Run(0, 8 * kColumn, 0, "b") + Run(0, 16 * kColumn, 0, "c")},
        LayoutCase{"TabsSetByEscD", "\x1B" "D\x03\x0A"s + '\0' + "\tx\ty\tz", Pins::k24,
                   Run(0, 3 * kColumn, 0, "x") + Run(0, 10 * kColumn, 0, "yz")},
        LayoutCase{"DoubleWidthOfShiftOutEndsWithTheLine", "\x0E" "a\x14" "b\r\n\x0E" "a\nbc", Pins::k24,
                   Run(0, 0, 0, "a") + Run(0, 2 * kColumn, 0, "b") + Run(0, 0, L, "a") + Run(0, 0, 2 * L, "bc")},
        LayoutCase{"AbsoluteAndRelativeMoves", "\x1B$\x78\x00" "a\x1B\\\x3C\x00" "b\x1B\\\xC4\xFF" "c"s, Pins::k24,
                   Run(0, 2 * kUnitsPerInch, 0, "a") +
                       Run(0, 2 * kUnitsPerInch + kColumn + Inch(60, 180), 0, "b") +
                       Run(0, 2 * kUnitsPerInch + 2 * kColumn, 0, "c")},
        LayoutCase{"LineSpacings24Pin", "\x1B" "0a\n\x1B" "3\x1E" "b\n\x1B" "A\x0A" "c\n\x1B+\x3C" "d\n\x1B" "2e\n",
                   Pins::k24,
                   Run(0, 0, 0, "a") + Run(0, 0, Inch(1, 8), "b") + Run(0, 0, Inch(1, 8) + L, "c") +
                       Run(0, 0, Inch(1, 8) + 2 * L, "d") + Run(0, 0, Inch(1, 8) + 3 * L, "e")},
        LayoutCase{"LineSpacings9Pin", "\x1B" "3\x24" "a\n\x1B" "A\x0C" "b\n\x1B" "1c\n", Pins::k9,
                   Run(0, 0, 0, "a") + Run(0, 0, L, "b") + Run(0, 0, 2 * L, "c")},
        LayoutCase{"FeedsForwardAndBack24Pin", "a\x1BJ\x3C" "b\r\x1Bj\x1E" "c", Pins::k24,
                   Run(0, 0, 0, "a") + Run(0, kColumn, 2 * L, "b") + Run(0, 0, L, "c")},
        LayoutCase{"FeedsForwardAndBack9Pin", "a\x1BJ\x48" "b\r\x1Bj\x24" "c", Pins::k9,
                   Run(0, 0, 0, "a") + Run(0, kColumn, 2 * L, "b") + Run(0, 0, L, "c")},
        LayoutCase{"ReverseFeedStopsAtTheTopOfTheSheet", "\x1Bj\xFF\x1Bj\xFF" "a", Pins::k24, Run(0, 0, -kTopEdge, "a")},
        LayoutCase{"MarginsByEscLAndEscQ", "\x1Bl\x05\x1BQ\x08" "abcd\r\ne", Pins::k24,
                   Run(0, 5 * kColumn, 0, "abc") + Run(0, 5 * kColumn, L, "d") + Run(0, 5 * kColumn, 2 * L, "e")},
        LayoutCase{"AFullLineGoesOnWithTheNext", std::string(81, 'x'), Pins::k24,
                   Run(0, 0, 0, std::string(80, 'x')) + Run(0, 0, L, "x")},
        LayoutCase{"FormFeedStartsASheet", "a\x0C" "b\x0C", Pins::k24, Run(0, 0, 0, "a") + Run(1, 0, 0, "b"), 2},
        LayoutCase{"FormFeedOnAnEmptySheetFeedsItOut", "\x0C\x0C" "a", Pins::k24, Run(2, 0, 0, "a"), 3},
        LayoutCase{"AFullSheetGoesOnWithTheNext", std::string(67, '\n') + "a\n" + std::string(65, '\n') + "b" + std::string(200, '\n'),
                   Pins::k24, Run(1, 0, 0, "a") + Run(1, 0, 66 * L, "b"), 2},
        LayoutCase{"FeedsPastSeveralSheets", std::string(3 * 67 + 2, '\n') + "a", Pins::k24, Run(3, 0, 2 * L, "a"), 4},
        LayoutCase{"NothingPrintedIsOneEmptySheet", "\r\n\r\n", Pins::k24, "", 1},
        LayoutCase{"AllControlsOfCodePage437PrintByEscParenCaret", "\x1B(^\x03\x00\x01\x0C\x1B"s, Pins::k24,
                   Run(0, 0, 0, "\x01\x0C\x1B")},
        LayoutCase{"UnknownEscLetterIsShownAsText", "\x1B\x7Ex", Pins::k24, Run(0, 0, 0, "\x1B~x")},
        LayoutCase{"CommandCutOffByTheEndIsShownAsText", "a\x1B*\x27\x05\x00\x01"s, Pins::k24,
                   Run(0, 0, 0, "a\x1B*'\x05\x01")},
        LayoutCase{"StrayControlCodesAreShownNulAndBellAreNot", "a"s + '\0' + "\x07\x01\x1C" + "b", Pins::k24,
                   Run(0, 0, 0, "a\x01\x1C" "b")},
        LayoutCase{"GermanCharacterSet", "[\\]{|}~@\x1BR\x02[\\]{|}~@\x1B@[", Pins::k24,
                   Run(0, 0, 0, "[\\]{|}~@\x8E\x99\x9A\x84\x94\x81\xE1\x15[")},
        LayoutCase{"UnknownCommandsAreSkippedByTheirLength", "a\x1Bx\x01\x1Bk\x02\x1B(C\x02\x00\x10\x0E\x1B" "U\x01\x1BR\x00" "b"s,
                   Pins::k24, Run(0, 0, 0, "ab")},
        LayoutCase{"PclRowsColumnsAndDots", "\x1B" "E\x1B&l0O\x1B&a3R\x1B&a5C" "a\x1B&a-1R" "b\x1B*p600x300Y" "c", Pins::k24,
                   Run(0, 5 * kColumn, 3 * L, "a") + Run(0, 6 * kColumn, 2 * L, "b") + Run(0, 2 * kUnitsPerInch, Inch(1, 1), "c")},
        LayoutCase{"PclMovesStayOnTheSheet", "\x1B*t300R\x1B&a+32767Ra\x1B*p+32767Yb\x1B*b32767Yc", Pins::k24,
                   Run(0, 0, kFormLength - 1, "abc")},
        LayoutCase{"PclLineFeedKeepsTheColumn", "\x1B*t300Rab\ncd", Pins::k24, Run(0, 0, 0, "ab") + Run(0, 2 * kColumn, L, "cd")},
        LayoutCase{"PclJobLanguageIsSkipped", "\x1B%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE=PCL\r\n\x1B" "Eab", Pins::k24,
                   Run(0, 0, 0, "ab")},
        LayoutCase{"PclResetEndsAPrintedPage", "\x1B*t300Ra\x1B" "Eb", Pins::k24, Run(0, 0, 0, "a") + Run(1, 0, 0, "b"), 2},
        LayoutCase{"PclTransparentPrint", "\x1B&p2X\x0C\x1B" "c", Pins::k24, Run(0, 0, 0, "\x0C\x1B" "c")}),
    [](const testing::TestParamInfo<LayoutCase>& p) { return std::string(p.param.name); });

TEST(Layout, CharacterCellsFollowPitchAndWidth) {
  struct Case {
    std::string bytes;
    // Distance from one character to the next; width is the cell itself. They differ only where
    // ESC SP adds space between characters: 18/180 inch goes on top of the advance and leaves the
    // width alone.
    Units advance;
    Units width;
  } cases[] = {
      {"a", kColumn, kColumn},
      {"\x1BMa", Inch(1, 12), Inch(1, 12)},
      {"\x1Bga", Inch(1, 15), Inch(1, 15)},
      {"\x0F" "a", Inch(7, 120), Inch(7, 120)},
      {"\x1BM\x0F" "a", Inch(1, 20), Inch(1, 20)},
      {"\x1BW\x01" "a", 2 * kColumn, 2 * kColumn},
      {"\x1B!\x20" "a", 2 * kColumn, 2 * kColumn},
      {"\x1B \x12" "a", kColumn + Inch(18, 180), kColumn},
      {"\x1BX\x12\x00\x00" "a"s, Inch(1, 20), Inch(1, 20)},
      {"\x1B(s12H" "a", Inch(1, 12), Inch(1, 12)},
      {"\x1B&k4S" "a", Inch(1, 12), Inch(1, 12)},
  };
  for (const Case& c : cases) {
    std::vector<Page> sheets = InterpretPrinterStream(c.bytes);
    // Stops the test before text[0] is read from an empty vector; it also makes sure that no byte
    // of the command was printed as text of its own.
    ASSERT_EQ(sheets[0].text.size(), 1u) << testing::PrintToString(c.bytes);
    EXPECT_EQ(sheets[0].text[0].advance, c.advance) << testing::PrintToString(c.bytes);
    EXPECT_EQ(sheets[0].text[0].width, c.width) << testing::PrintToString(c.bytes);
  }
}

TEST(Layout, StylesOfTheFontCommands) {
  // Script and height have defaults because few cases touch them; the rest name just bold, italic
  // and underline, in that order.
  auto style = [](bool bold, bool italic, bool underline, Script script = Script::kNormal, uint8_t height = 1) {
    TextStyle s;
    s.bold = bold;
    s.italic = italic;
    s.underline = underline;
    s.script = script;
    s.heightScale = height;
    return s;
  };
  // ESC ! sets several styles from one byte: C8 is 80 + 40 + 08, underline, italic and bold
  // together. The last two cases reach the same styles through PCL, where 3B is bold and 0B takes
  // it back.
  struct Case {
    std::string bytes;
    TextStyle style;
  } cases[] = {
      {"\x1B" "Ea", style(true, false, false)},
      {"\x1B" "E\x1B" "Fa", style(false, false, false)},
      {"\x1BGa", style(true, false, false)},
      {"\x1B" "4a", style(false, true, false)},
      {"\x1B" "4\x1B" "5a", style(false, false, false)},
      {"\x1B-\x01" "a", style(false, false, true)},
      {"\x1B-1a", style(false, false, true)},
      {"\x1B-\x01\x1B-\x00" "a"s, style(false, false, false)},
      {"\x1B!\xC8" "a", style(true, true, true)},
      {"\x1BS\x00" "a"s, style(false, false, false, Script::kSuper)},
      {"\x1BS\x01" "a", style(false, false, false, Script::kSub)},
      {"\x1BS\x01\x1BTa", style(false, false, false)},
      {"\x1Bw\x01" "a", style(false, false, false, Script::kNormal, 2)},
      {"\x1B" "E\x1B@a", style(false, false, false)},
      {"\x1B*t300R\x1B(s3B\x1B(s1S\x1B&dDa", style(true, true, true)},
      {"\x1B*t300R\x1B(s3B\x1B(s0B\x1B&dD\x1B&d@a", style(false, false, false)},
  };
  for (const Case& c : cases) {
    // The carriage return keeps the command from being the first bytes of the stream, where ESC E
    // followed by another escape can be taken for the reset of a PCL job. It prints nothing and
    // leaves the head at the margin, so one run is still expected.
    std::vector<Page> sheets = InterpretPrinterStream("\r" + c.bytes);
    ASSERT_EQ(sheets[0].text.size(), 1u) << testing::PrintToString(c.bytes);
    EXPECT_EQ(sheets[0].text[0].style, c.style) << testing::PrintToString(c.bytes);
  }
}

TEST(Layout, EscEIsAResetOnlyWhereAPclJobWouldBegin) {
  // The first bytes of an HP job; alone, or in the middle of an ESC/P stream, they make bold (a
  // letter without margin may begin with its bold font), and a later one starts no new sheet.
  EXPECT_FALSE(InterpretPrinterStream("\x1B" "E\x1B&l0Oa")[0].text[0].style.bold);
  std::vector<Page> escP = InterpretPrinterStream("\x1B" "Ea\x1B" "Fb\x1B" "Ec");
  ASSERT_EQ(escP.size(), 1u);
  // Each change of weight begins a new run, so the three letters can be checked one by one.
  ASSERT_EQ(escP[0].text.size(), 3u);
  EXPECT_TRUE(escP[0].text[0].style.bold);
  EXPECT_FALSE(escP[0].text[1].style.bold);
  EXPECT_TRUE(escP[0].text[2].style.bold);
}

// The dots of an image as rows of '#' and '.'.
std::string Picture(const DotImage& image) {
  std::string out;
  // Every row ends with a newline, the last one too, so pictures of bands can be joined as plain
  // strings.
  for (int row = 0; row < image.height; ++row) {
    for (int column = 0; column < image.width; ++column) out += image.Dot(column, row) ? '#' : '.';
    out += '\n';
  }
  return out;
}

// The highest bit of a byte is the top dot. 81 sets the first and last of eight rows, 42 the
// second and seventh, FF all of them, which gives the picture expected below. On 9 pins the rows
// lie 1/72 inch apart whatever the density across; on 24 pins the 8-dot mode uses 1/60. In the
// last case ESC ? gives the letter K density 3, so the following ESC K prints at 1/240.
TEST(BitImages, EightDotColumnsAtTheirDensity) {
  struct Case {
    std::string bytes;
    Pins pins;
    Units dotWidth;
    Units dotHeight;
  } cases[] = {
      {"\x1B*\x00\x03\x00\x81\x42\xFF"s, Pins::k9, Inch(1, 60), Inch(1, 72)},
      {"\x1B*\x00\x03\x00\x81\x42\xFF"s, Pins::k24, Inch(1, 60), Inch(1, 60)},
      {"\x1BK\x03\x00\x81\x42\xFF"s, Pins::k9, Inch(1, 60), Inch(1, 72)},
      {"\x1BL\x03\x00\x81\x42\xFF"s, Pins::k9, Inch(1, 120), Inch(1, 72)},
      {"\x1BY\x03\x00\x81\x42\xFF"s, Pins::k9, Inch(1, 120), Inch(1, 72)},
      {"\x1BZ\x03\x00\x81\x42\xFF"s, Pins::k9, Inch(1, 240), Inch(1, 72)},
      {"\x1B*\x06\x03\x00\x81\x42\xFF"s, Pins::k9, Inch(1, 90), Inch(1, 72)},
      {"\x1B?K\x03\x1BK\x03\x00\x81\x42\xFF"s, Pins::k9, Inch(1, 240), Inch(1, 72)},
  };
  for (const Case& c : cases) {
    // The two letters in front put the image at column 2 instead of the margin; the one behind
    // shows where the image left the head.
    std::vector<Page> sheets = InterpretPrinterStream("ab" + c.bytes + "c", PrinterOptions{c.pins});
    const Page& sheet = sheets[0];
    ASSERT_EQ(sheet.images.size(), 1u) << testing::PrintToString(c.bytes);
    const DotImage& image = sheet.images[0];
    EXPECT_EQ(image.x, 2 * kColumn);
    EXPECT_EQ(image.y, 0);
    EXPECT_EQ(image.dotWidth, c.dotWidth) << testing::PrintToString(c.bytes);
    EXPECT_EQ(image.dotHeight, c.dotHeight) << testing::PrintToString(c.bytes);
    EXPECT_EQ(Picture(image), "#.#\n.##\n..#\n..#\n..#\n..#\n.##\n#.#\n");
    // The head stands behind the last column.
    ASSERT_EQ(sheet.text.size(), 2u);
    // At 1/60 inch per dot this is 2/10 + 3/60, a quarter of an inch.
    EXPECT_EQ(sheet.text[1].x, 2 * kColumn + 3 * c.dotWidth);
  }
}

TEST(BitImages, TwentyFourDotColumnsTopPinInTheFirstByte) {
  // A column takes three bytes, so the count of 2 stands for six bytes of data. 80 00 01 sets the
  // top and the bottom pin, 00 FF 00 the middle eight, which makes 1 + 7 + 8 + 7 + 1 rows.
  std::string bytes = "\x1B*\x27\x02\x00"s + "\x80\x00\x01"s + "\x00\xFF\x00"s;
  std::vector<Page> sheets = InterpretPrinterStream(bytes);
  ASSERT_EQ(sheets[0].images.size(), 1u);
  const DotImage& image = sheets[0].images[0];
  EXPECT_EQ(image.dotWidth, Inch(1, 180));
  EXPECT_EQ(image.dotHeight, Inch(1, 180));
  auto rows = [](const char* row, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += std::string(row) + "\n";
    return out;
  };
  EXPECT_EQ(Picture(image), rows("#.", 1) + rows("..", 7) + rows(".#", 8) + rows("..", 7) + rows("#.", 1));
}

TEST(BitImages, ColumnsPastTheRightMarginAreNotPrinted) {
  // ESC Q 2 leaves two columns of room and 14 hex announces 20 dot columns. All 20 must still be
  // consumed as data, though the last eight are not printed.
  std::string bytes = "\x1BQ\x02\x1B*\x00\x14\x00"s + std::string(20, '\xFF');
  std::vector<Page> sheets = InterpretPrinterStream(bytes);
  ASSERT_EQ(sheets[0].images.size(), 1u);
  EXPECT_EQ(sheets[0].images[0].width, 12);  // 2 columns of 1/10 inch hold 12 dots of 1/60
  EXPECT_EQ(Picture(sheets[0].images[0]).substr(0, 13), "############\n");
}

TEST(BitImages, BandsOfAGraphicBecomeOneImage) {
  // Three 8-dot passes below each other, fed by ESC J 24/216, as a 9-pin letterhead goes.
  std::string pass = "\x1B*\x00\x02\x00\xF0\x0F\r\x1BJ\x18"s;
  std::vector<Page> sheets = InterpretPrinterStream(pass + pass + pass, PrinterOptions{Pins::k9});
  ASSERT_EQ(sheets[0].images.size(), 1u);
  EXPECT_EQ(sheets[0].images[0].height, 24);
  EXPECT_EQ(Picture(sheets[0].images[0]), std::string("#.\n#.\n#.\n#.\n.#\n.#\n.#\n.#\n") + "#.\n#.\n#.\n#.\n.#\n.#\n.#\n.#\n" +
                                              "#.\n#.\n#.\n#.\n.#\n.#\n.#\n.#\n");
}

TEST(BitImages, NineDotAndRasterImages) {
  // Each column takes two bytes: eight dots from the first and the ninth from the top bit of the
  // second, so 80 80 sets the first and the last of nine rows.
  std::vector<Page> nine = InterpretPrinterStream("\x1B^\x00\x01\x00\x80\x80"s, PrinterOptions{Pins::k9});
  ASSERT_EQ(nine[0].images.size(), 1u);
  EXPECT_EQ(Picture(nine[0].images[0]), "#\n" + std::string(".\n.\n.\n.\n.\n.\n.\n") + "#\n");
  // ESC . 1: two rows of 10 dots at 360 dpi, run-length coded.
  std::vector<Page> raster = InterpretPrinterStream("\x1B.\x01\x0A\x0A\x02\x0A\x00" "\xFF\xAA\x01\xFF\xC0"s);
  // FF AA repeats AA twice and 01 announces the two plain bytes FF C0. A row of ten dots fills two
  // bytes, and the six bits left over are not part of the picture.
  ASSERT_EQ(raster[0].images.size(), 1u);
  EXPECT_EQ(raster[0].images[0].dotWidth, Inch(1, 360));
  EXPECT_EQ(Picture(raster[0].images[0]), "#.#.#.#.#.\n##########\n");
}

TEST(PclRaster, EveryCompressionGivesTheSameRows) {
  // Rows 1100 0000 1010 1010 / 1100 0000 1111 1111 / the same again, in modes 0 to 3.
  const std::string expected = "##......#.#.#.#.\n##......########\n##......##......\n##......##......\n";
  std::string head = "\x1B" "E\x1B*t150R\x1B*r1A";
  // Mode 0 sends plain bytes. Mode 1 sends pairs of repeat count less one and byte, so 01 C0 is C0
  // C0. Mode 2 mixes plain stretches (01 C0 AA) with repeats (FF C0). Mode 3 sends changes to the
  // row before: 20 replaces two bytes from offset 0, 01 replaces one byte at offset 1, and the
  // empty 0W repeats the row unchanged.
  std::string modes[] = {
      "\x1B*b0M\x1B*b2W\xC0\xAA\x1B*b2W\xC0\xFF\x1B*b2W\xC0\xC0\x1B*b2W\xC0\xC0",
      "\x1B*b1M\x1B*b4W\x00\xC0\x00\xAA\x1B*b4W\x00\xC0\x00\xFF\x1B*b2W\x01\xC0\x1B*b2W\x01\xC0"s,
      "\x1B*b2M\x1B*b3W\x01\xC0\xAA\x1B*b3W\x01\xC0\xFF\x1B*b2W\xFF\xC0\x1B*b2W\xFF\xC0"s,
      "\x1B*b3M\x1B*b3W\x20\xC0\xAA\x1B*b2W\x01\xFF\x1B*b2W\x01\xC0\x1B*b0W",
  };
  for (const std::string& mode : modes) {
    std::vector<Page> sheets = InterpretPrinterStream(head + mode + "\x1B*rB");
    ASSERT_EQ(sheets[0].images.size(), 1u) << testing::PrintToString(mode);
    const DotImage& image = sheets[0].images[0];
    EXPECT_EQ(Picture(image), expected) << testing::PrintToString(mode);
    EXPECT_EQ(image.dotWidth, Inch(1, 150));
    EXPECT_EQ(image.dotHeight, Inch(1, 150));
  }
}

TEST(PclRaster, StartsAtTheCursorAndLeavesItBelowTheLastRow) {
  // r1A begins a graphic at the cursor and r0A at the left edge. The "a" between them shows the y
  // at which the first graphic left the cursor.
  std::string bytes = "\x1B*t300R\x1B&a2R\x1B&a4C\x1B*r1A\x1B*b1W\x80\x1B*b1W\x80\x1B*rB\x1B*p+0Y" "a\x1B*r0A\x1B*b1W\x80\x1B*rB";
  std::vector<Page> sheets = InterpretPrinterStream(bytes);
  ASSERT_EQ(sheets[0].images.size(), 1u);  // both on one grid of dots
  const DotImage& image = sheets[0].images[0];
  EXPECT_EQ(image.x, 0);
  EXPECT_EQ(image.y, 2 * L);
  ASSERT_EQ(image.height, 3);
  // 4/10 inch at 300 dots per inch is dot 120. The merged image starts at x 0 because of its third
  // row, so the first two rows are found this far to the right.
  const int cursor = int(4 * kColumn / Inch(1, 300));
  EXPECT_TRUE(image.Dot(cursor, 0));
  EXPECT_TRUE(image.Dot(cursor, 1));
  EXPECT_TRUE(image.Dot(0, 2));
  EXPECT_FALSE(image.Dot(0, 0));
  ASSERT_EQ(sheets[0].text.size(), 1u);
  EXPECT_EQ(sheets[0].text[0].y, 2 * L + 2 * Inch(1, 300));
}

TEST(PclRaster, AGraphicRunningOffTheFormGoesOnOnTheNextSheet) {
  // 66 line feeds leave one line of the 67-line form, 1/6 inch or 12.5 dots at 75 dpi. Thirteen of
  // the twenty rows begin within it and seven go to the next sheet.
  std::string bytes = "\x1B*t75R\x1B*p0Y" + std::string(66, '\n') + "\x1B*r0A";
  for (int i = 0; i < 20; ++i) bytes += "\x1B*b1W\xFF";
  std::vector<Page> sheets = InterpretPrinterStream("\x1B" "E" + bytes + "\x1B*rB");
  ASSERT_EQ(sheets.size(), 2u);
  ASSERT_EQ(sheets[0].images.size(), 1u);
  ASSERT_EQ(sheets[1].images.size(), 1u);
  EXPECT_EQ(sheets[0].images[0].height, 13);  // 1/6 inch at 75 dpi, the rest of the form
  EXPECT_EQ(sheets[1].images[0].height, 7);
  // The first row over the edge keeps its distance: 13/75 - 1/6 is 1/150 inch below the top line
  // of the new sheet.
  EXPECT_EQ(sheets[1].images[0].y, 13 * Inch(1, 75) - L);
}

}  // namespace
}  // namespace pdf
