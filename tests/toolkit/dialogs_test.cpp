// The dialog layer on the scripted PC: where its windows and lines go, in which colours, which
// answers it takes, and that the screen and the attribute are as before once it is answered.
#include "toolkit/dialogs.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "answering_front.h"
#include "toolkit/screen.h"
#include "toolkit/start.h"

namespace toolkit {
namespace {

class DialogTest : public ::testing::Test {
 protected:
  DialogTest() : pc(pc::testing::TestProfile()), tk(pc.machine) {}
  void SetUp() override { InitialiseToolkit(tk); }

  // Every cell of page 0 a different character and attribute, so a misplaced cell shows.
  void FillPattern() {
    for (int i = 0; i < 2000; ++i) {
      pc.machine.memory().Byte(0xB800, uint16_t(i * 2)) = uint8_t('A' + i % 26);
      pc.machine.memory().Byte(0xB800, uint16_t(i * 2 + 1)) = uint8_t(i % 251);
    }
  }
  std::string PageBytes() const {
    return std::string(reinterpret_cast<const char*>(pc.machine.memory().Linear(0xB8000)), 4000);
  }
  // Keys typed as answers, each when the dialog waits for one.
  void Answer(std::string_view keys) {
    for (char c : keys) pc.front.Answer(uint8_t(c), pc::testing::ScanCodeOf(uint8_t(c)));
  }
  template <typename Body>
  void RunToEnd(Body body) {
    ASSERT_FALSE(pc.RunUntilInputWait(body)) << "waited for more input";
  }

  // Two lines inside, one centred and one at a column of its own, over rows 5..10, light red on blue.
  static Dialog Sample() {
    Dialog d;
    d.place = {5, 10};
    d.lines = {DialogLine::Inside(6, "first line"), DialogLine::Inside(7, "the longest line of all"),
               DialogLine::Centred(8, "a centred line", kWhite), DialogLine::At(40, 9, "at 40")};
    return d;
  }
  uint8_t Attribute(uint8_t foreground, uint8_t background) {
    return uint8_t(ColourTable[foreground] | ColourTable[background] << 4);
  }

  pc::testing::BasicScriptedPc<pc::testing::AnsweringFront> pc;
  Toolkit tk;
};

TEST_F(DialogTest, AMessageIsCentredAsWideAsItsInsideLinesAndLeavesNoTrace) {
  FillPattern();
  SetAttribute(tk, 0x2E);
  const std::string before = PageBytes();
  Dialog d = Sample();
  d.beep = true;
  bool looked = false;
  pc.front.onAnswer = [&] {
    looked = true;
    // 23 characters inside: columns 29..51, the frame around them.
    EXPECT_EQ(pc.Char(28, 5), 0xC9);
    EXPECT_EQ(pc.Char(52, 5), 0xBB);
    EXPECT_EQ(pc.Char(28, 10), 0xC8);
    EXPECT_EQ(pc.Row(6).substr(29, 10), "first line");
    EXPECT_EQ(pc.Attr(29, 6), Attribute(kLightRed, kBlue));
    EXPECT_EQ(pc.Row(7).substr(29, 23), "the longest line of all");
    EXPECT_NE(pc.Row(8).find("a centred line"), std::string::npos);
    EXPECT_EQ(pc.Attr(40, 8), Attribute(kWhite, kBlue));
    EXPECT_EQ(pc.Row(9).substr(40, 5), "at 40");
    EXPECT_EQ(pc.front.tones().size(), 1u);
  };
  Answer("x");
  RunToEnd([&] { ShowMessage(tk, d); });
  EXPECT_TRUE(looked);
  const std::string after = PageBytes();
  for (size_t i = 0; i < after.size(); ++i)
    EXPECT_EQ(uint8_t(after[i]), uint8_t(before[i])) << "cell " << i / 2 << (i % 2 ? " attribute" : " character");
  EXPECT_EQ(GetAttribute(tk), 0x2E);
  EXPECT_TRUE(tk.windowStack.empty());
}

TEST_F(DialogTest, QuestionsTakeOnlyTheirAnswersAtTheirCursor) {
  struct Case {
    std::string keys;
    bool yes;
  } cases[] = {{"j", true}, {"J", true}, {"n", false}, {"N", false}, {"xq\rJ", true}, {"1 n", false}};
  for (const Case& c : cases) {
    Answer(c.keys);
    bool yes = !c.yes;
    RunToEnd([&] { yes = AskYesNo(tk, Sample(), 60, 9); });
    EXPECT_EQ(yes, c.yes) << c.keys;
    EXPECT_EQ(pc.CursorX(), 60) << c.keys;
    EXPECT_EQ(pc.CursorY(), 9) << c.keys;
  }
  GotoXY(tk, 7, 20);
  Answer("cAb");
  uint8_t drive = 0;
  RunToEnd([&] { drive = AskChoice(tk, Sample(), kCursorStays, 0, "ABab"); });
  EXPECT_EQ(drive, 'A');
  EXPECT_EQ(pc.CursorX(), 7);  // where it was
  EXPECT_EQ(pc.CursorY(), 20);
  EXPECT_TRUE(tk.windowStack.empty());
}

TEST_F(DialogTest, AnInputLineStartsFromItsText) {
  Answer("X\r");  // typed over the first character
  std::string text;
  RunToEnd([&] { text = AskLine(tk, Sample(), 30, 9, "ABC", 10); });
  EXPECT_EQ(text, "XBC");
  EXPECT_TRUE(tk.windowStack.empty());
}

TEST_F(DialogTest, AWindowAtColumnsAndABackgroundKept) {
  SetAttribute(tk, 0x40);  // black on red
  Dialog d;
  d.place = {2, 4, 0, 10, 30};
  d.frame = {1, ColourTable[kWhite], ColourTable[kBlue]};
  d.colour = kLightGreen;
  d.background = -1;
  d.lines = {DialogLine::Inside(3, "kept")};
  OpenDialog open(tk, d);
  EXPECT_EQ(open.column(), 11);
  EXPECT_EQ(pc.Char(10, 2), 0xDA);
  EXPECT_EQ(pc.Char(30, 4), 0xD9);
  EXPECT_EQ(pc.Row(3).substr(11, 4), "kept");
  EXPECT_EQ(pc.Attr(11, 3), uint8_t(ColourTable[kLightGreen] | 0x40));
}

TEST_F(DialogTest, ScopedObjectsCloseOnEveryReturnAndStayWhenAnExceptionEndsTheRun) {
  FillPattern();
  SetAttribute(tk, 0x17);
  const std::string before = PageBytes();
  {
    KeptAttribute kept(tk);
    ScopedWindow window = ScopedWindow::Centred(tk, 10, 3, 6, WindowFrame{});
    EXPECT_EQ(window.column(), 35);
    SetAttribute(tk, 0x70);
    window.Close();
    window.Close();  // once only: the window below stays
  }
  EXPECT_TRUE(PageBytes() == before);
  EXPECT_EQ(GetAttribute(tk), 0x17);

  OpenWindow(tk, 0, 0, 5, 5, 1, 7, 0, 0);  // a window of the caller's, below the dialog's
  EXPECT_THROW(
      {
        KeptAttribute kept(tk);
        ScopedWindow window(tk, 10, 10, 20, 12, WindowFrame{});
        SetAttribute(tk, 0x70);
        throw std::runtime_error("end");
      },
      std::runtime_error);
  EXPECT_EQ(tk.windowStack.size(), 2u);  // the screen as the user saw it when the program ended
  EXPECT_EQ(GetAttribute(tk), 0x70);
}

}  // namespace
}  // namespace toolkit
