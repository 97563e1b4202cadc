/*
 * Checks, without a printer, the steps between a file's bytes and its printed lines: parsing the
 * numbers among the parameters, converting UTF-8 to code page 437, laying out pages, and wording
 * the reports and questions. The tests call plain functions and share no state. The layout hands
 * each finished line to a callback, whose answer says whether to go on; a helper collects these
 * lines for comparison. A byte 0x0E at the start of a line is a page mark: empty lines fill the
 * page before it, and the mark itself prints as a blank.
 */
#include "drucken/drucken.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace drucken {
namespace {

// The expected texts hold their umlauts as single bytes of code page 437: \x81 is ü, \x84 is ä and
// \xE1 is ß. A report text changed to UTF-8 would fail here.
TEST(DruckenReports, ErrorsAreWrittenWithTheirNumberAndTwoLineEnds) {
  EXPECT_EQ(ErrorReport(kWrongParameters),
            "\r\nFehler 1:  Falsche Parameter !\r\n\r\n"
            "     Aufruf:  DRUCKEN \"Datei\" \"Zeilen/Seite\" \"linker Rand\" [\"Drucker Port\"]\r\n\r\n");
  EXPECT_EQ(ErrorReport(kFileNotFound), "\r\nFehler 2:  Angegebene Datei nicht gefunden !\r\n\r\n");
  EXPECT_EQ(ErrorReport(kFileTooLarge), "\r\nFehler 3:  Angegebene Datei zu gro\xE1 f\x81r Ausdruck !\r\n\r\n");
  EXPECT_EQ(ErrorReport(kLinesPerPageNotANumber),
            "\r\nFehler 4:  Parameter 2 (\"Zeilen/Seite\") ist keine Zahl !\r\n\r\n");
  EXPECT_EQ(ErrorReport(kLeftMarginNotANumber),
            "\r\nFehler 5:  Parameter 3 (\"linker Rand\") ist keine Zahl !\r\n\r\n");
  EXPECT_EQ(ErrorReport(kPrinterPortNotANumber),
            "\r\nFehler 6:  Parameter 4 (\"Drucker Port\") ist keine Zahl !\r\n\r\n");
  EXPECT_EQ(ErrorReport(kPrinterPortNotPresent),
            "\r\nFehler 7:  Parameter 4 (\"Drucker Port\") bezeichnet keinen zul\x84ssigen "
            "Druckeranschlu\xE1 !\r\n\r\n");
  EXPECT_EQ(ErrorReport(kPrintoutIncomplete),
            "\r\nFehler 8:  Drucker nicht bereit, der Ausdruck ist unvollst\x84ndig !\r\n\r\n");
  EXPECT_EQ(ErrorReport(kCharacterNotPrintable),
            "\r\nFehler 9:  Die Datei enth\x84lt ein Zeichen, das der Drucker nicht kennt; nichts wurde gedruckt !"
            "\r\n\r\n");
  // A number without a text of its own still gets a complete report with the same frame, so a new
  // error code shows up by its number even before it has a text.
  EXPECT_EQ(ErrorReport(10), "\r\nFehler 10:  unbekannter Fehlercode !\r\n\r\n");
}

// Warnings have their own numbering and are shown ten higher, which keeps them apart from the
// errors 1 to 9: the second warning is shown as 12. Each question ends in a blank without a line
// end, because the echo of the answer follows on the same line.
TEST(DruckenReports, WarningsShowTheirNumberPlusTenAndEndInTheQuestion) {
  EXPECT_EQ(WarningQuestion(kManyLinesPerPage),
            "\r\nWarnung 11:  Sind Sie sicher, da\xE1 Ihr Drucker mehr als 72 Zeilen auf einer\r\n"
            "             Seite drucken kann ([A]bbruch oder [F]ortfahren) ? ");
  EXPECT_EQ(WarningQuestion(kWideLeftMargin),
            "\r\nWarnung 12:  Sind Sie sicher, da\xE1 Sie mit einen Rand von mehr als 15 Zeichen\r\n"
            "             drucken wollen ? Bei einer Blatt-Breite von 80 Zeichen (Standard)\r\n"
            "             werden einige Zeilen zu lang werden ([A]bbruch, [F]ortfahren) ! ");
  EXPECT_EQ(WarningQuestion(3), "\r\nWarnung 13:  unbekannte Warnung: [A]bbruch oder [F]ortfahren ? ");
  EXPECT_EQ(ShownWarningNumber(kWideLeftMargin), 12);
  EXPECT_EQ(WarningAnswerEcho('F'), "F\r\n\r\n");
}

// The choice is made for the file as a whole: one malformed sequence anywhere leaves all of its
// bytes as they are, even where an earlier sequence reads well. Otherwise a file already in code
// page 437 could come out half converted.
TEST(DruckenCharacters, AUtf8FileBeyondAsciiBecomesCodePage437AndEveryOtherFileStaysAsItIs) {
  // An empty printed text stands for a lacking character, not for empty output; the loop below
  // branches on that.
  struct Case {
    const char* what;
    std::string file;
    std::string printed;
  };
  // Some literals are split after a hex escape because the escape would swallow a following letter
  // such as "e" as a further hex digit. The overlong C0 AF would spell "/" in two bytes, and ED A0
  // 80 would be the surrogate U+D800; strict UTF-8 allows neither.
  const std::vector<Case> cases{
      {"umlauts, sharp s, box and line ends", "Gr\xC3\xBC\xC3\x9F" "e \xC3\x84\xC3\x96\xC3\x9C\r\n\x0E\xE2\x94\x82\n",
       "Gr\x81\xE1" "e \x8E\x99\x9A\r\n\x0E\xB3\n"},
      {"a byte order mark at the start is dropped", "\xEF\xBB\xBF" "\xC3\xA4", "\x84"},
      {"code page 437 with umlauts is no UTF-8", "Gr\x81\xE1" "e\r\n", "Gr\x81\xE1" "e\r\n"},
      {"pure ASCII, control bytes too", "a\x0E" "b\x1B" "E\r\n", "a\x0E" "b\x1B" "E\r\n"},
      // "├╝" of code page 437 reads as UTF-8 "ü" only together; a cut sequence keeps the whole file.
      {"a UTF-8 sequence cut at the end", "\xC3\xA4\xC3", "\xC3\xA4\xC3"},
      {"an overlong sequence", "\xC3\xA4\xC0\xAF", "\xC3\xA4\xC0\xAF"},
      {"a surrogate", "\xC3\xA4\xED\xA0\x80", "\xC3\xA4\xED\xA0\x80"},
      {"a byte order mark inside the text is lacking", "\xC3\xA4\xEF\xBB\xBF", ""},
      // ASCII is passed over in words of eight bytes: sequences next to and across their edges.
      {"long ASCII around sequences", "Zeile eins \xC3\xA4 und weiter\xC3\xBC so fort, lang genug.",
       "Zeile eins \x84 und weiter\x81 so fort, lang genug."},
      {"a sequence cut after long ASCII", "\xC3\xA4 sechzehn Zeichen\xC3", "\xC3\xA4 sechzehn Zeichen\xC3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file's bytes lent or handed over: the same text.
    for (PrinterText text : {ToPrinterText(c.file), ToPrinterText(std::string(c.file))}) {
      if (c.printed.empty()) {
        EXPECT_TRUE(text.lacking.has_value());
      } else {
        EXPECT_FALSE(text.lacking.has_value());
        EXPECT_EQ(text.bytes, c.printed);
      }
    }
  }
}

TEST(DruckenCharacters, TheFirstLackingCharacterIsNamedWithItsLineAndPlace) {
  struct Case {
    std::string file;
    LackingCharacter lacking;
  };
  const std::vector<Case> cases{
      {"Preis: 20 \xE2\x82\xAC", {1, 11, 0x20AC}},                           // euro sign
      {"eins\r\nzwei\nGr\xC3\xBC\xC3\x9F" "e \xE2\x80\x9E" "x\xE2\x80\x9C", {3, 7, 0x201E}},  // „ after LF only
      {"\xC2\xA7 3", {1, 1, 0xA7}},            // § sits among the control codes of code page 437
      {"\xE2\x98\xBA", {1, 1, 0x263A}},       // ☺ likewise
      {"\xF0\x9F\x98\x80", {1, 1, 0x1F600}},  // beyond the basic plane
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    PrinterText text = ToPrinterText(c.file);
    ASSERT_TRUE(text.lacking.has_value());
    EXPECT_EQ(text.lacking->line, c.lacking.line);
    EXPECT_EQ(text.lacking->column, c.lacking.column);
    EXPECT_EQ(text.lacking->character, c.lacking.character);
    // No partly converted text is handed out along with a lacking character, so a caller cannot
    // print half a file by mistake.
    EXPECT_EQ(text.bytes, "");
  }
  EXPECT_EQ(LackingCharacterReport({3, 7, 0x201E}),
            "\r\nFehler 9:  Das Zeichen U+201E in Zeile 3, Zeichen 7, kennt der Drucker nicht\r\n"
            "             (Zeichensatz Codepage 437); nichts wurde gedruckt !\r\n\r\n");
  // The first 35 characters reach just past the code, enough to show that a character beyond
  // U+FFFF is written with five hex digits instead of being cut to four.
  EXPECT_EQ(LackingCharacterReport({1, 1, 0x1F600}).substr(0, 35), "\r\nFehler 9:  Das Zeichen U+1F600 in");
}

// Only digits are taken: a sign, a blank or a decimal point makes the whole text no number, while
// leading zeros do no harm. 65535 is the last value that fits; 65536 and far longer digit strings
// must give no value rather than wrap round to a small one.
TEST(DruckenParameters, NumbersAreUnsignedDecimalsThatFitSixteenBits) {
  struct Case {
    std::string_view text;
    std::optional<uint16_t> value;
  };
  for (const Case& c : std::vector<Case>{{"60", 60},
                                         {"0", 0},
                                         {"007", 7},
                                         {"65535", 65535},
                                         {"65536", std::nullopt},
                                         {"999999999999", std::nullopt},
                                         {"", std::nullopt},
                                         {"7a", std::nullopt},
                                         {"-1", std::nullopt},
                                         {"+5", std::nullopt},
                                         {" 5", std::nullopt},
                                         {"1.5", std::nullopt}})
    EXPECT_EQ(ParseNumber(c.text), c.value) << c.text;
}

// The arguments are the lines printed so far and the lines per page. Only the lines on the current
// page count: 70 of 60 leaves 10 on the second page, so 50 are missing. A page just filled, 60 or
// 300 lines, needs 0 and not another 60, which would give an empty sheet.
TEST(DruckenLayout, PageFillCountsToTheTopOfTheNextPage) {
  EXPECT_EQ(PageFillLines(10, 60), 50u);
  EXPECT_EQ(PageFillLines(1, 60), 59u);
  EXPECT_EQ(PageFillLines(59, 60), 1u);
  EXPECT_EQ(PageFillLines(60, 60), 0u);
  // More lines than a page: the printer has gone on to the next page on its own.
  EXPECT_EQ(PageFillLines(70, 60), 50u);
  EXPECT_EQ(PageFillLines(300, 60), 0u);
  EXPECT_EQ(PageFillLines(5, 0), 0u);
}

// The callback accepts each line, so the layout must report success. The lines are copied into
// strings, so the result does not depend on how long the views passed to the callback stay valid.
// The check is an EXPECT because a gtest ASSERT cannot stand in a function that returns a value.
std::vector<std::string> Printed(std::string_view text, PageLayout layout) {
  std::vector<std::string> lines;
  EXPECT_TRUE(LayOutLines(text, layout, [&](std::string_view line) {
    lines.emplace_back(line);
    return true;
  }));
  return lines;
}

using Lines = std::vector<std::string>;

// An empty line in the file still gets the margin, unlike the empty lines that fill a page.
TEST(DruckenLayout, EveryLineGetsTheMarginAndEndsAtCrLf) {
  EXPECT_EQ(Printed("eins\r\nzwei\r\n\r\nvier\r\n", {60, 3}), (Lines{"   eins", "   zwei", "   ", "   vier"}));
  // A lone CR or LF belongs to the line; only the pair ends it.
  EXPECT_EQ(Printed("a\rb\nc\r\nd", {60, 0}), (Lines{"a\rb\nc", "d"}));
  // A last line without line end is printed as a line; an empty file prints nothing.
  EXPECT_EQ(Printed("eins\r\nzwei", {60, 1}), (Lines{" eins", " zwei"}));
  // A CR as the last byte has no LF to pair with, so it is printed as part of the line.
  EXPECT_EQ(Printed("x\r", {60, 0}), (Lines{"x\r"}));
  EXPECT_EQ(Printed("", {60, 5}), Lines{});
}

// The layout puts in no page break of its own; the page length comes into play only when a mark
// asks for the rest of the page. So 150 lines come out the same with pages of 10 and of 72 lines.
TEST(DruckenLayout, WithoutMarksLinesPerPageHasNoEffect) {
  std::string text;
  for (int i = 0; i < 150; ++i) text += "Zeile " + std::to_string(i) + "\r\n";
  Lines withSmallPages = Printed(text, {10, 0});
  EXPECT_EQ(withSmallPages, Printed(text, {72, 0}));
  ASSERT_EQ(withSmallPages.size(), 150u);
  EXPECT_EQ(withSmallPages[149], "Zeile 149");
}

// Ten lines are printed, so 60 - 10 = 50 empty ones follow, at indexes 10 to 59, and the marked
// line lands at index 60 as the first of page two. It has three blanks before its text: two of the
// margin and one for the mark.
TEST(DruckenLayout, AMarkAfterTenLinesOfSixtySendsFiftyEmptyLinesAndPrintsAsBlank) {
  std::string text;
  for (int i = 1; i <= 10; ++i) text += "L" + std::to_string(i) + "\r\n";
  text += "\x0E" "Seite 2\r\nL12\r\n";
  Lines lines = Printed(text, {60, 2});
  ASSERT_EQ(lines.size(), 10u + 50u + 2u);
  EXPECT_EQ(lines[9], "  L10");
  for (size_t i = 10; i < 60; ++i) EXPECT_EQ(lines[i], "") << i;
  EXPECT_EQ(lines[60], "   Seite 2");
  EXPECT_EQ(lines[61], "  L12");
}

TEST(DruckenLayout, PagesAreCountedFromEachMark) {
  // Mark lines in a row: each one is the first line of its page.
  Lines lines = Printed("a\r\n\x0E" "b\r\n\x0E" "c\r\n", {4, 0});
  // Each marked line starts the count again at 1, so with pages of four lines three empty ones
  // follow "a" and three more follow " b".
  EXPECT_EQ(lines, (Lines{"a", "", "", "", " b", "", "", "", " c"}));
  // A mark on the very first line: the printer is at the top of a page already.
  EXPECT_EQ(Printed("\x0E" "a\r\nb", {4, 0}), (Lines{" a", "b"}));
  // A mark at the end of the file still fills the page.
  EXPECT_EQ(Printed("a\r\n\x0E", {3, 0}), (Lines{"a", "", "", " "}));
  // A zero page length fills nothing.
  EXPECT_EQ(Printed("a\r\n\x0E" "b", {0, 0}), (Lines{"a", " b"}));
}

// A printed line holds at most 255 characters, margin included. With a margin of 5 the 300
// characters split into 250 and 50, and both parts count as lines of the page: 5 - 2 = 3 empty
// lines come before the mark.
TEST(DruckenLayout, LongLinesGoOnInTheNextPrintedLineAndCountOnThePage) {
  std::string longLine(300, 'x');
  Lines lines = Printed(longLine + "\r\n\x0E" "y", {5, 5});
  ASSERT_EQ(lines.size(), 2u + 3u + 1u);
  EXPECT_EQ(lines[0], std::string(5, ' ') + std::string(250, 'x'));
  EXPECT_EQ(lines[1], std::string(5, ' ') + std::string(50, 'x'));
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[5], std::string(5, ' ') + " y");
  // A line of exactly the room left beside the margin stays one line.
  EXPECT_EQ(Printed(std::string(250, 'z'), {60, 5}).size(), 1u);
}

// The margin is capped at 254, which leaves one of the 255 places for text. With no place left the
// layout could never get through a line.
TEST(DruckenLayout, AMarginWiderThanALineLeavesRoomForOneCharacter) {
  EXPECT_EQ(EffectiveMargin(15), 15u);
  EXPECT_EQ(EffectiveMargin(254), 254u);
  EXPECT_EQ(EffectiveMargin(300), 254u);
  Lines lines = Printed("ab", {60, 1000});
  EXPECT_EQ(lines, (Lines{std::string(254, ' ') + "a", std::string(254, ' ') + "b"}));
}

// The text makes five printed lines: "a", "b", two empty ones to fill the page of four, and " c".
// Refusing each in turn shows that the layout also stops in the middle of a page fill, sends
// nothing after the refusal, and reports failure even when only the last line is refused.
TEST(DruckenLayout, StopsAtTheFirstLineThePrinterRefuses) {
  std::string text = "a\r\nb\r\n\x0E" "c\r\n";
  for (int refused = 1; refused <= 5; ++refused) {
    int sent = 0;
    EXPECT_FALSE(LayOutLines(text, {4, 0}, [&](std::string_view) { return ++sent < refused; }));
    EXPECT_EQ(sent, refused);
  }
}

}  // namespace
}  // namespace drucken
