/*
 * Runs the text-mode screen routines on a scripted PC and compares what they leave in video
 * memory, both characters and attributes. Tests built on the fixture share one toolkit `tk` and
 * one machine `pc` among their statements, so the current attribute, cursor, page and window stack
 * carry over from call to call and the order inside a test matters. Windows behave as a stack:
 * closing one must bring back the bytes that were there before it opened. Several tests place the
 * mouse cursor on cells about to be written, scrolled or restored, because the driver keeps its
 * own copy of the cell beneath it.
 */
#include "toolkit/screen.h"

#include <gtest/gtest.h>

#include "fixture.h"
#include "toolkit/mouse.h"
#include "toolkit/start.h"

namespace toolkit {
namespace {

using ScreenTest = ToolkitFixture;

TEST_F(ScreenTest, WindowCornersInEitherOrderGiveTheSameWindow) {
  pc::testing::ScriptedPc other;
  Toolkit otherTk(other.machine);
  InitialiseToolkit(otherTk);
  OpenWindow(tk, 60, 20, 10, 5, 2, 15, 1, 0);
  OpenWindow(otherTk, 10, 5, 60, 20, 2, 15, 1, 0);
  // 4000 bytes are one whole page: 80 columns × 25 rows × 2 bytes, so attributes are compared
  // along with characters.
  EXPECT_EQ(PageBytes(), std::string(reinterpret_cast<const char*>(other.machine.memory().Linear(0xB8000)), 4000));

  const WindowRecord& w = tk.windowStack.back();
  EXPECT_EQ(10, w.x1);
  EXPECT_EQ(5, w.y1);
  EXPECT_EQ(60, w.x2);
  EXPECT_EQ(20, w.y2);
  // Both corners belong to the frame: from column 10 to 60 there are 60 - 10 - 1 = 49 columns
  // between the verticals.
  EXPECT_EQ(Padded(std::string(10, ' ') + "\xC9" + std::string(49, '\xCD') + "\xBB"), pc.Row(5));
  EXPECT_EQ(Padded(std::string(10, ' ') + "\xBA" + std::string(49, ' ') + "\xBA"), pc.Row(12));
  EXPECT_EQ(Padded(std::string(10, ' ') + "\xC8" + std::string(49, '\xCD') + "\xBC"), pc.Row(20));
  EXPECT_EQ(0x1F, pc.Attr(10, 5));
  EXPECT_EQ(0x1F, pc.Attr(30, 12));
  // Column 61 is the first one right of the frame and must keep the attribute it had.
  EXPECT_EQ(0x07, pc.Attr(61, 12));
}

TEST_F(ScreenTest, FrameStylesAndColourMasks) {
  OpenWindow(tk, 0, 0, 3, 2, 1, 0x8C, 0xF4, 0);
  EXPECT_EQ(Padded("\xDA\xC4\xC4\xBF"), pc.Row(0));
  EXPECT_EQ(Padded("\xB3  \xB3"), pc.Row(1));
  EXPECT_EQ(Padded("\xC0\xC4\xC4\xD9"), pc.Row(2));
  EXPECT_EQ(0xCC, pc.Attr(0, 0));  // blink kept, background masked to 3 bits: 0x8C + 4 × 16
  // A style above 2 draws blanks.
  OpenWindow(tk, 10, 10, 14, 12, 5, 15, 0, 0);
  EXPECT_EQ(Padded(std::string(10, ' ') + "     "), pc.Row(10).substr(0, 80));
  // The stack records the style that was drawn, 0, and not the 5 that was asked for.
  EXPECT_EQ(0, tk.windowStack.back().style);
  EXPECT_EQ(0x0F, pc.Attr(10, 10));
}

TEST_F(ScreenTest, ClosingRestoresTheScreenByteForByte) {
  FillPattern();
  const std::string before = PageBytes();
  OpenWindow(tk, 5, 3, 40, 15, 2, 15, 1, 0);
  const std::string afterFirst = PageBytes();
  OpenWindow(tk, 20, 10, 70, 22, 1, 12, 4, 0);
  const std::string afterSecond = PageBytes();
  // This window covers all 80 × 25 cells, so the next close has to bring back every byte of the
  // page.
  OpenWindow(tk, 0, 0, 79, 24, 0, 7, 0, 0);
  EXPECT_EQ(3u, tk.windowStack.size());
  CloseWindow(tk);
  EXPECT_EQ(afterSecond, PageBytes());
  CloseWindow(tk);
  EXPECT_EQ(afterFirst, PageBytes());
  CloseWindow(tk);
  EXPECT_EQ(before, PageBytes());
  // A fourth close meets an empty stack and must leave the screen as it is.
  CloseWindow(tk);
  EXPECT_EQ(before, PageBytes());
  EXPECT_TRUE(tk.windowStack.empty());
}

TEST_F(ScreenTest, WindowOnAnotherPageSavesAndRestoresThatPage) {
  FillPattern(0xB800, 1);
  const std::string page1 = PageBytes(0xB800, 1);
  const std::string page0 = PageBytes(0xB800, 0);
  // The last argument is the page. Page 0 stays the current one, so the window must go to page 1
  // without disturbing page 0.
  OpenWindow(tk, 2, 2, 9, 6, 2, 15, 1, 1);
  EXPECT_EQ(page0, PageBytes(0xB800, 0));
  EXPECT_EQ('\xC9', pc.Row(2, 1)[2]);
  CloseWindow(tk);
  EXPECT_EQ(page1, PageBytes(0xB800, 1));
}

TEST_F(ScreenTest, WriteAtWrapsRowsAndStopsAtTheScreenEnd) {
  MouseDetect(tk);
  ShowMouse(tk);
  ASSERT_TRUE(MouseVisible(tk));
  SetAttribute(tk, 0x1E);
  // Only 80 - 75 = 5 characters fit on the last row; the other five are dropped, with no scrolling
  // and no wrap to row 0.
  WriteAt(tk, 75, 24, "0123456789");
  EXPECT_EQ(std::string(75, ' ') + "01234", pc.Row(24, 0));
  EXPECT_EQ(std::string(80, ' '), pc.Row(0, 0));
  EXPECT_EQ(0x1E, pc.Attr(79, 24));
  EXPECT_TRUE(MouseVisible(tk));

  // Columns 78 and 79 take "ab", and "cd" goes on at column 0 of the next row.
  WriteAt(tk, 78, 3, "abcd");
  EXPECT_EQ("ab", pc.Row(3, 0).substr(78));
  EXPECT_EQ("cd", pc.Row(4, 0).substr(0, 2));
  // The cursor does not move.
  EXPECT_EQ(0, WhereX(tk));
  EXPECT_EQ(0, WhereY(tk));
}

TEST_F(ScreenTest, WritesUnderTheMouseCursorSurviveItsNextMove) {
  // The driver puts back the cell it saved when the cursor moves on: what was written under a
  // visible cursor is lost unless the cursor was hidden around the write.
  MouseDetect(tk);
  // Column 40 lies inside the text written next at columns 38 to 42, so its "c" lands on the mouse
  // cell.
  SetMousePosition(tk, 40, 12);
  WriteAt(tk, 38, 12, "abcde");
  SetMousePosition(tk, 10, 3);
  EXPECT_EQ("abcde", pc.Row(12).substr(38, 5));
  EXPECT_EQ(0x07, pc.Attr(40, 12));

  GotoXY(tk, 10, 3);
  WriteText(tk, "xy");
  SetMousePosition(tk, 60, 20);
  EXPECT_EQ("xy", pc.Row(3).substr(10, 2));

  // Hidden first, so that the reference bytes hold the real cell and not the mouse cursor.
  HideMouse(tk);
  const std::string before = PageBytes();
  ShowMouse(tk);
  // The window spans columns 55 to 65 and rows 18 to 22, around the mouse at 60, 20.
  OpenWindow(tk, 55, 18, 65, 22, 2, 15, 1, 0);
  SetMousePosition(tk, 70, 24);
  EXPECT_EQ(' ', pc.Char(60, 20));
  EXPECT_EQ(0x1F, pc.Attr(60, 20));
  // The mouse now stands on the window's lower right corner, a cell that closing has to restore
  // beneath it.
  SetMousePosition(tk, 65, 22);
  CloseWindow(tk);
  SetMousePosition(tk, 0, 0);
  HideMouse(tk);
  EXPECT_EQ(before, PageBytes());
}

TEST_F(ScreenTest, ScrollingUnderTheMouseCursorLeavesNoStaleCell) {
  MouseDetect(tk);
  DefineMouseCursor(tk, 4, 2, 15, 1);  // the driver's ♦ replaces the character
  // Row y is filled with the letter 'A' + y, so a row's letter tells where it came from: row 12
  // holds 'M'.
  for (uint8_t y = 0; y < 25; ++y) WriteAt(tk, 0, y, std::string(80, char('A' + y)));
  SetMousePosition(tk, 40, 12);
  ASSERT_EQ(4, pc.Char(40, 12));
  ScrollRegion(tk, 0, 0, 79, 24, 1);
  GotoXY(tk, 0, 24);
  WriteLine(tk, "last");  // scrolls once more after the text
  SetMousePosition(tk, 0, 0);
  HideMouse(tk);
  // Two scrolls in all: row 12 now shows what was row 14, 'O', and the row the mouse stood on,
  // 'M', has reached row 10.
  EXPECT_EQ(std::string(80, 'O'), pc.Row(12));
  EXPECT_EQ(std::string(80, 'N'), pc.Row(11));
  EXPECT_EQ(std::string(80, 'M'), pc.Row(10));
  EXPECT_EQ(Padded("last"), pc.Row(23));
}

TEST_F(ScreenTest, WriteCentredAndCentredWindows) {
  // The text starts at the column minus half its length, rounded down: 40 - 3 / 2 = 39, and for
  // ten characters 40 - 5 = 35.
  WriteCentred(tk, 40, 1, "abc");
  EXPECT_EQ(std::string(39, ' ') + "abc", pc.Row(1).substr(0, 42));
  WriteCentred(tk, 40, 2, "0123456789");
  EXPECT_EQ(std::string(35, ' ') + "0123456789", pc.Row(2).substr(0, 45));
  WriteCentred(tk, 3, 3, "0123456789");  // kept on the row, not wrapped onto the one above
  EXPECT_EQ(Padded("0123456789"), pc.Row(3));

  // The width counts the inside only. Twenty columns start at 30, which is the value returned, and
  // the frame stands at 29 and 50.
  EXPECT_EQ(30, OpenCentredWindow(tk, 20, 8, 12, 2, 15, 1, 0));
  EXPECT_EQ(Padded(std::string(29, ' ') + "\xC9" + std::string(20, '\xCD') + "\xBB"), pc.Row(8));
  // A width of 90 is cut to the screen: the frame takes columns 0 and 79, and the inside starts at
  // 1.
  EXPECT_EQ(1, OpenCentredWindow(tk, 90, 14, 16, 1, 15, 1, 0));
  EXPECT_EQ(0, tk.windowStack.back().x1);
  EXPECT_EQ(79, tk.windowStack.back().x2);
}

TEST_F(ScreenTest, WriteTextAndWriteLineScrollAtTheBottom) {
  WriteAt(tk, 0, 1, "second row");
  GotoXY(tk, 0, 24);
  WriteLine(tk, "last");
  EXPECT_EQ(Padded("second row"), pc.Row(0));
  EXPECT_EQ(Padded("last"), pc.Row(23));
  EXPECT_EQ(Padded(""), pc.Row(24));
  EXPECT_EQ(0, WhereX(tk));
  EXPECT_EQ(24, WhereY(tk));

  GotoXY(tk, 3, 5);
  WriteLine(tk, "mid");
  EXPECT_EQ(Padded("   mid"), pc.Row(5));
  EXPECT_EQ(0, WhereX(tk));
  EXPECT_EQ(6, WhereY(tk));

  // Running past the last cell scrolls once and goes on at the start of the last row.
  GotoXY(tk, 77, 24);
  // "wxy" fills columns 77 to 79 and moves up with the scroll; "z" opens the new last row.
  WriteText(tk, "wxyz");
  EXPECT_EQ("wxy", pc.Row(23).substr(77));
  EXPECT_EQ(Padded("z"), pc.Row(24));
  EXPECT_EQ(1, WhereX(tk));
  EXPECT_EQ(24, WhereY(tk));
  EXPECT_EQ(1, pc.CursorX());
}

TEST_F(ScreenTest, AttributeArithmetic) {
  SetAttribute(tk, 0x1F);
  SetForeground(tk, true, 12);
  // Blink 0x80, the old background 0x10 and foreground 12 make 0x9C.
  EXPECT_EQ(0x9C, GetAttribute(tk));
  SetBackground(tk, 0x0E);
  // Only the low three bits of 0x0E count, giving background 6, while blink and foreground stay:
  // 0x80 + 0x60 + 0x0C.
  EXPECT_EQ(0xEC, GetAttribute(tk));
  SetForeground(tk, false, 0x1A);
  // The foreground is masked to four bits, 0x1A to 0x0A, and blink goes: 0x60 + 0x0A.
  EXPECT_EQ(0x6A, GetAttribute(tk));
  UseColour(tk, kLightGreen);
  UseBackgroundColour(tk, kBlue);
  EXPECT_EQ(0x1A, GetAttribute(tk));
  UseColour(tk, kWhite, true);
  EXPECT_EQ(0x9F, GetAttribute(tk));

  SetAttribute(tk, 0x9F);
  ClearInColour(tk, kRed);  // cleared in the attribute before, then red
  EXPECT_EQ(0x9F, pc.Attr(40, 12));
  EXPECT_EQ(0x14, GetAttribute(tk));  // UseColour without blink clears it

  // Both corners are included. 0x0B is masked to 3, and blink and foreground stay: 0x9F becomes
  // 0xBF.
  PaintBackground(tk, 2, 1, 4, 2, 0x0B);
  EXPECT_EQ(0xBF, pc.Attr(2, 1));
  EXPECT_EQ(0xBF, pc.Attr(4, 2));
  EXPECT_EQ(0x9F, pc.Attr(5, 2));
  EXPECT_EQ(0x9F, pc.Attr(2, 3));
  PaintForeground(tk, 3, 2, 3, 2, 0x14);
  EXPECT_EQ(0xB4, pc.Attr(3, 2));
  PaintForeground(tk, 3, 5, 3, 4, 1);  // y2 < y1: nothing
  EXPECT_EQ(0x9F, pc.Attr(3, 4));
  EXPECT_EQ(' ', pc.Char(3, 2));
}

TEST_F(ScreenTest, CharactersCursorPagesAndScrolling) {
  WriteAt(tk, 5, 5, "x");
  SetAttribute(tk, 0x4E);
  WriteCharAt(tk, 5, 5, 'y');
  EXPECT_EQ('y', ReadCharAt(tk, 5, 5));
  // A single character replaces only the character byte; the cell keeps 0x07 although the current
  // attribute is 0x4E.
  EXPECT_EQ(0x07, pc.Attr(5, 5));

  GotoXY(tk, 200, 99);
  EXPECT_EQ(79, WhereX(tk));
  EXPECT_EQ(24, WhereY(tk));

  for (int y = 0; y < 5; ++y) WriteAt(tk, 0, uint8_t(y), std::string(1, char('0' + y)) + "abc");
  // Columns 0 and 1 of rows 0 to 3 move up by one. The freed row 3 is blanked in the current
  // attribute, and the columns outside the region stay.
  ScrollRegion(tk, 0, 0, 1, 3, 1);
  EXPECT_EQ("1a", pc.Row(0).substr(0, 2));
  EXPECT_EQ("  ", pc.Row(3).substr(0, 2));
  EXPECT_EQ(0x4E, pc.Attr(0, 3));
  EXPECT_EQ("bc", pc.Row(3).substr(2, 2));
  ScrollRegion(tk, 0, 0, 250, 1, -1);  // x2 clamped to the last column
  EXPECT_EQ(Padded(""), pc.Row(0));
  EXPECT_EQ("1a", pc.Row(1).substr(0, 2));
  // A count of 0 clears the region instead of moving it.
  ScrollRegion(tk, 0, 4, 79, 4, 0);
  EXPECT_EQ(Padded(""), pc.Row(4));

  SetPage(tk, 3);
  EXPECT_EQ(3, GetPage(tk));
  EXPECT_EQ(3, pc.machine.ActivePage());
  WriteAt(tk, 0, 0, "page three");
  EXPECT_EQ(Padded("page three"), pc.Row(0));
  SetPage(tk, 8);  // a VGA has pages 0 to 7
  EXPECT_EQ(3, GetPage(tk));
  SetPage(tk, 0);
  EXPECT_EQ(Padded("page three"), pc.Row(0, 3));
}

TEST_F(ScreenTest, BorderColourOnlyOnVgaAndEga) {
  SetBorderColour(tk, 1);
  EXPECT_EQ(1, pc.machine.BorderColour());
  for (pc::DisplayAdapter adapter : {pc::DisplayAdapter{pc::Adapter::Cga, pc::Monitor::Colour},
                                     pc::DisplayAdapter{pc::Adapter::Mda, pc::Monitor::Mono},
                                     pc::DisplayAdapter{pc::Adapter::Hercules, pc::Monitor::Mono}}) {
    pc::HardwareProfile profile = pc::testing::TestProfile();
    profile.displays = {adapter};
    profile.videoMode = adapter.monitor == pc::Monitor::Mono ? 7 : 3;
    pc::testing::ScriptedPc other(profile);
    Toolkit otherTk(other.machine);
    InitialiseToolkit(otherTk);
    // Without a recognised display the border would stay 0 for the wrong reason.
    ASSERT_NE(0, otherTk.displays[0].kind);
    SetBorderColour(otherTk, 1);
    EXPECT_EQ(0, other.machine.BorderColour()) << int(otherTk.displays[0].kind);
  }
}

TEST(NumberTextTest, WidthsAndZeros) {
  EXPECT_EQ(" 5", NumberToText(5, 2));
  // The width is a minimum; a longer number is never cut.
  EXPECT_EQ("123", NumberToText(123, 2));
  EXPECT_EQ("007", NumberToZeroPaddedText(7, 3));
  EXPECT_EQ("1997", NumberToZeroPaddedText(1997, 2));
}

TEST_F(ScreenTest, TonesOfTheSpeaker) {
  Beep(tk);
  LowBeep(tk);
  ASSERT_EQ(2u, pc.front.tones().size());
  EXPECT_EQ((pc::ToneRecord{1000, 100}), pc.front.tones()[0]);
  EXPECT_EQ((pc::ToneRecord{250, 100}), pc.front.tones()[1]);
}

}  // namespace
}  // namespace toolkit
