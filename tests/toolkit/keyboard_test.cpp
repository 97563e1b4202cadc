/*
 * Tests key reading, the line editor and the mouse on a scripted PC: input is queued first, then
 * the reader runs and must finish before the queue is empty, unless a test expects it to wait.
 * Extended keys arrive as a 0 followed by a scan code, and a flag in the toolkit holds the second
 * half between the two reads. Clicks turn into keys through hotspots and close boxes, so the same
 * readers serve both. The mouse tests need the mouse detected and shown first, which their fixture
 * does.
 */
#include "toolkit/keyboard.h"

#include <gtest/gtest.h>

#include "fixture.h"
#include "toolkit/mouse.h"
#include "toolkit/screen.h"
#include "toolkit/start.h"

namespace toolkit {
namespace {

using KeyboardTest = ToolkitFixture;
namespace k = pc::keys;

// The first read gives 0 and sets the flag, the second gives the scan code and clears it.
// KeyPressed must be true in between, although the key itself has already been taken; otherwise a
// caller that polls would miss the second half.
TEST_F(KeyboardTest, ExtendedKeyInTwoReads) {
  pc.Extended(key::kUp);
  pc.Type("a");
  RunToEnd([&] {
    EXPECT_EQ(0, ReadKey(tk));
    EXPECT_TRUE(tk.pendingExtendedKey);
    EXPECT_TRUE(KeyPressed(tk));
    EXPECT_EQ(key::kUp, ReadKey(tk));
    EXPECT_FALSE(tk.pendingExtendedKey);
    EXPECT_EQ('a', ReadKey(tk));
  });
}

TEST_F(KeyboardTest, PutBackKeyAndLastKey) {
  pc.Type("x");
  RunToEnd([&] {
    EXPECT_EQ('x', ReadKey(tk));
    EXPECT_EQ((Key{'x', 0}), LastKey(tk));
    // The word holds the character in its low byte and the scan code in its high byte. LastKey
    // reports the scan code only when the character is 0, so this '7' comes back with 0 in its
    // second field.
    PutBackKey(tk, uint16_t('7' | (0x08 << 8)));
    EXPECT_EQ((Key{'7', 0}), LastKey(tk));
    EXPECT_TRUE(KeyPressed(tk));
    EXPECT_EQ('7', ReadKey(tk));
    // With a low byte of 0 the key is an extended one and is read in two halves again.
    PutBackKey(tk, uint16_t(key::kDelete << 8));
    EXPECT_EQ((Key{0, key::kDelete}), LastKey(tk));
    EXPECT_EQ(0, ReadKey(tk));
    EXPECT_EQ(key::kDelete, ReadKey(tk));
  });
  // The ring wraps: many keys through the sixteen slots.
  for (int i = 0; i < 40; ++i) pc.Type(std::string(1, char('a' + i % 26)));
  RunToEnd([&] {
    for (int i = 0; i < 40; ++i) {
      EXPECT_EQ('a' + i % 26, ReadKey(tk));
      EXPECT_EQ('a' + i % 26, LastKey(tk).character);
    }
  });
}

// PushKey fills the keyboard buffer directly, so these keys already wait when WaitForKey starts.
// It must drop them all, the F1 included with both its halves, and then stop for a new key; that
// is why the run has to end in an input wait.
TEST_F(KeyboardTest, WaitForKeyDiscardsWhatWaitsThenWaits) {
  for (char c : std::string("abc")) pc.machine.PushKey({uint8_t(c), k::ScanCodeOf(uint8_t(c))});
  pc.machine.PushKey({0, key::kF1});
  EXPECT_TRUE(pc.RunUntilInputWait([&] { WaitForKey(tk); }));
  EXPECT_FALSE(tk.pendingExtendedKey);
  pc::Memory& m = pc.machine.memory();
  // The words at 40:1A and 40:1C are the head and tail of the BIOS keyboard buffer, and equal
  // values mean it is empty. LastKey still finds the F1 there.
  EXPECT_EQ(m.Word(0x40, 0x1A), m.Word(0x40, 0x1C));
  EXPECT_EQ((Key{0, key::kF1}), LastKey(tk));
}

// One run of the line editor. The key list must end with a key that ends the edit, or the run
// would wait for more input and fail. Only as many cells as `row` is long are compared, so
// trailing blanks in it check that removed characters are also gone from the screen.
struct EditCase {
  const char* name;
  std::string initial;
  bool showExisting;
  uint8_t max;
  std::vector<pc::KeyPress> keys;  // ends with Enter, Tab or Esc
  std::string text;                // after the edit
  std::string row;                 // row 2 from column 10 on
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

pc::KeyPress C(char c) { return {uint8_t(c), k::ScanCodeOf(uint8_t(c))}; }
pc::KeyPress X(uint8_t scan) { return {0, scan}; }
// `then` replaces the final Enter, for cases that end with Tab or Esc.
std::vector<pc::KeyPress> Typed(std::string_view s, std::vector<pc::KeyPress> then = {C('\r')}) {
  std::vector<pc::KeyPress> keys;
  for (char c : s) keys.push_back(C(c));
  keys.insert(keys.end(), then.begin(), then.end());
  return keys;
}

class EditLineTest : public ToolkitFixture, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditLineTest, Edits) {
  const EditCase& c = GetParam();
  for (pc::KeyPress key : c.keys) pc.Key(key.character, key.scan);
  std::string text = c.initial;
  GotoXY(tk, 10, 2);
  RunToEnd([&] { EditLine(tk, text, c.showExisting, c.max); });
  EXPECT_EQ(c.text, text);
  EXPECT_EQ(c.row, pc.Row(2).substr(10, c.row.size()));
}

// The cursor starts on the first character, and typing overwrites until it passes the end of the
// text, where it appends: "xyz" over "ab" replaces two characters and adds one. Ins opens a blank
// under the cursor that the next key fills, so "Hllo" becomes "H llo" and then "Hallo". At the
// maximum length Ins opens nothing. Esc gives back the whole initial text, even beyond the
// maximum, but leaves the edited cells on the screen.
const EditCase kEditCases[] = {
    {"TypingOverwrites", "Hallo", true, 10, Typed("Mo"), "Mollo", "Mollo "},
    {"TypingAppends", "ab", true, 10, Typed("xyz"), "xyz", "xyz"},
    {"HiddenTextStartsEmpty", "alt", false, 10, Typed("n"), "n", "n  "},
    {"InsOpensAGap", "Hllo", true, 10, {X(key::kRight), X(key::kInsert), C('a'), C('\r')}, "Hallo", "Hallo "},
    {"InsAtMaximumDoesNothing", "abcd", true, 4, {X(key::kInsert), C('x'), C('\r')}, "xbcd", "xbcd "},
    {"DelRemovesUnderTheCursor", "abcd", true, 10, {X(key::kRight), X(key::kDelete), C('\r')}, "acd", "acd  "},
    {"DelBeyondTheEndKeepsTheText", "ab", true, 10, {X(key::kEnd), X(key::kDelete), C('\r')}, "ab", "ab "},
    {"BackspaceRemovesBeforeTheCursor", "abcd", true, 10, {X(key::kEnd), C('\b'), C('\b'), C('x'), C('\r')}, "abx", "abx  "},
    {"BackspaceAtTheStartDoesNothing", "ab", true, 10, {C('\b'), C('z'), C('\r')}, "zb", "zb"},
    {"HomeAndEnd", "abc", true, 10, {X(key::kEnd), C('d'), X(key::kHome), C('X'), C('\r')}, "Xbcd", "Xbcd"},
    {"RightStopsAfterTheText", "ab", true, 10, {X(key::kRight), X(key::kRight), X(key::kRight), X(key::kRight), C('c'), C('\r')}, "abc", "abc"},
    {"LeftStopsAtTheStart", "ab", true, 10, {X(key::kLeft), X(key::kRight), X(key::kLeft), X(key::kLeft), C('z'), C('\r')}, "zb", "zb"},
    {"TypingBeyondTheMaximumIsIgnored", "", false, 3, Typed("abcdef"), "abc", "abc "},
    {"LongTextIsCutToTheMaximum", "abcdefgh", true, 5, Typed("", {C('\t')}), "abcde", "abcde   "},
    {"EscRestoresTheFullText", "abcdefgh", true, 5, Typed("xy", {C('\x1B')}), "abcdefgh", "xycde   "},
    {"GermanLetters", "", false, 10, Typed("\x84\x94\x81\xE1"), "\x84\x94\x81\xE1", "\x84\x94\x81\xE1"},
    {"OtherControlKeysAreIgnored", "ab", true, 10, {C('\x01'), X(key::kUp), X(key::kF1), C('\r')}, "ab", "ab"},
};

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, EditLineTest, ::testing::ValuesIn(kEditCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(KeyboardTest, EditLineEndingKeysAndCursor) {
  struct Case { pc::KeyPress end; uint8_t lastKey; int cursorX, cursorY; };
  // Two characters typed from column 10 leave the cursor at 12. Esc and Tab keep it there, while
  // Enter moves it to the start of the next row.
  const Case cases[] = {{C('\x1B'), 27, 12, 2}, {C('\t'), 9, 12, 2}, {C('\r'), 13, 0, 3}};
  for (const Case& c : cases) {
    pc.Type("ab");
    pc.Key(c.end.character, c.end.scan);
    std::string text;
    GotoXY(tk, 10, 2);
    RunToEnd([&] { EditLine(tk, text, false, 10); });
    EXPECT_EQ(c.lastKey, LastKey(tk).character);
    EXPECT_EQ(c.cursorX, WhereX(tk)) << int(c.lastKey);
    EXPECT_EQ(c.cursorY, WhereY(tk)) << int(c.lastKey);
  }
  // Enter on the last row scrolls the screen up first.
  WriteAt(tk, 0, 1, "moves up");
  // The field lies on row 24, the last one, so Enter moves every row up by one: the text of row 1
  // ends on row 0 and the typed x on row 23.
  pc.Type("x\r");
  std::string text;
  GotoXY(tk, 0, 24);
  RunToEnd([&] { EditLine(tk, text, false, 10); });
  EXPECT_EQ(Padded("moves up"), pc.Row(0));
  EXPECT_EQ(Padded("x"), pc.Row(23));
  EXPECT_EQ(0, WhereX(tk));
  EXPECT_EQ(24, WhereY(tk));
}

TEST_F(KeyboardTest, EditLineWithAKeyPutBack) {
  pc.Type("5\r");
  std::string text = "12";
  GotoXY(tk, 0, 0);
  RunToEnd([&] {
    // The 5 is taken first and a 9 put back in its place. The editor must treat that 9 as its
    // first typed key, so it overwrites the 1 of "12".
    ReadKey(tk);
    PutBackKey(tk, uint16_t('9' | (0x0A << 8)));
    EditLine(tk, text, true, 4);
  });
  EXPECT_EQ("92", text);
}

TEST_F(KeyboardTest, EditLineFieldRunningIntoTheNextRow) {
  pc.Type("abcdef");
  pc.Extended(key::kLeft);
  pc.Extended(key::kLeft);
  pc.Extended(key::kLeft);
  pc.Extended(key::kInsert);
  pc.Type("X\r");
  std::string text;
  // Only three cells are left on row 4, so the fourth character falls on column 0 of row 5. Three
  // steps left from the end put the cursor exactly there, and Ins has to shift "def" within the
  // second row.
  GotoXY(tk, 77, 4);
  RunToEnd([&] { EditLine(tk, text, false, 10); });
  EXPECT_EQ("abcXdef", text);
  EXPECT_EQ("abc", pc.Row(4).substr(77));
  EXPECT_EQ("Xdef", pc.Row(5).substr(0, 4));
}

class MouseTest : public ToolkitFixture {
 protected:
  // The base must run first, since it initialises the toolkit that the mouse calls use. A failed
  // assertion here keeps the test body from running.
  void SetUp() override {
    ToolkitFixture::SetUp();
    ASSERT_EQ(2, MouseDetect(tk));
    ShowMouse(tk);
    ASSERT_TRUE(MouseVisible(tk));
  }
};

TEST_F(MouseTest, AClickOnAHotspotIsItsKey) {
  ClearHotspots(tk);
  // A hotspot's key is coded like a key put back: character in the low byte, scan code in the high
  // byte. The result 0 says that the area was free.
  EXPECT_EQ(0, SetHotspot(tk, 10, 5, 19, 5, '3'));
  EXPECT_EQ(0, SetHotspot(tk, 0, 6, 5, 6, uint16_t(key::kF1 << 8)));
  HeldClick(12, 5);
  HeldClick(2, 6);
  KeyOrClick first, second;
  auto before = pc.clock.Now();
  RunToEnd([&] {
    first = ReadKeyOrClick(tk);
    second = ReadKeyOrClick(tk);
  });
  EXPECT_EQ('3', first.character);
  EXPECT_EQ(0, first.extended);
  EXPECT_FALSE(first.rightButton);
  EXPECT_EQ(0, second.character);
  EXPECT_EQ(key::kF1, second.extended);
  // Each click takes time on the PC's clock, at least 400 ms for the two together.
  EXPECT_GE(pc.clock.Now() - before, std::chrono::milliseconds(400));
  EXPECT_EQ(2u, pc.front.tones().size());  // every click beeps
}

TEST_F(MouseTest, AClickBesideTheHotspotsBeepsAndWaitsOn) {
  ClearHotspots(tk);
  SetHotspot(tk, 10, 5, 19, 5, 'a');
  HeldClick(40, 20);
  pc.Type("k");
  KeyOrClick got;
  RunToEnd([&] { got = ReadKeyOrClick(tk); });
  EXPECT_EQ('k', got.character);
  EXPECT_GE(pc.front.tones().size(), 1u);
}

TEST_F(MouseTest, OverlappingHotspotsOverwriteOnlyTheOverlap) {
  ClearHotspots(tk);
  SetHotspot(tk, 0, 0, 9, 2, 'a');
  // The result is the key that already held part of the area. Both corners belong to a hotspot:
  // column 14 on row 3 is 'b', column 15 is nothing.
  EXPECT_EQ('a', SetHotspot(tk, 5, 1, 14, 3, 'b'));
  EXPECT_EQ((Key{'a', 0}), HotspotAt(tk, 4, 1));
  EXPECT_EQ((Key{'b', 0}), HotspotAt(tk, 5, 1));
  EXPECT_EQ((Key{'a', 0}), HotspotAt(tk, 9, 0));
  EXPECT_EQ((Key{'b', 0}), HotspotAt(tk, 14, 3));
  EXPECT_EQ((Key{0, 0}), HotspotAt(tk, 15, 3));
  // One tone for each of the five lookups, the one on an empty cell included.
  EXPECT_EQ(5u, pc.front.tones().size());
  ClearHotspots(tk);
  EXPECT_EQ((Key{0, 0}), HotspotAt(tk, 5, 1));
}

TEST_F(MouseTest, ClickOnTheCloseBoxIsEsc) {
  // The corners are given lower right first, and the window still starts at column 20 on row 5,
  // with its box on columns 22 to 24.
  OpenWindowWithCloseBox(tk, 50, 15, 20, 5, 2, 15, 1, 0);
  EXPECT_EQ("[\xFE]", pc.Row(5).substr(22, 3));
  // The result is the first column inside: 20 columns centred in 80 start at 30, with the frame at
  // 29 and the box on 31 to 33. The clicks below hit the last cell of this box and the first of
  // the other.
  uint8_t c = OpenCentredWindowWithCloseBox(tk, 20, 8, 12, 2, 15, 1, 0);
  EXPECT_EQ(30, c);
  EXPECT_EQ("\xC9\xCD[\xFE]", pc.Row(8).substr(29, 5));
  HeldClick(33, 8);
  HeldClick(22, 5);
  uint8_t first = 0, second = 0;
  RunToEnd([&] {
    first = ReadAllowedKey(tk, Characters("\x1B"));
    second = ReadAllowedKey(tk, Characters("\x1B"));
  });
  EXPECT_EQ(27, first);
  EXPECT_EQ(27, second);
}

// The search runs inside ReadAllowedKey, which then goes on waiting. The right click and Ctrl+A,
// character 1, each start it once, the x is dropped, and only the j is returned.
TEST_F(MouseTest, RightClickAndCtrlAOpenTheCustomerSearch) {
  int searches = 0;
  tk.customerSearch = [&](Toolkit& t) {
    ++searches;
    OpenWindow(t, 0, 0, 10, 3, 2, 15, 1, 0);
    CloseWindow(t);
  };
  HeldClick(40, 12, 2);
  pc.Type("x");  // not accepted
  pc.Key(1);
  pc.Type("j");
  uint8_t got = 0;
  RunToEnd([&] { got = ReadAllowedKey(tk, Characters("jJnN")); });
  EXPECT_EQ('j', got);
  EXPECT_EQ(2, searches);

  // Without a search, both are read again like any key not accepted.
  tk.customerSearch = nullptr;
  HeldClick(40, 12, 2);
  pc.Key(1);
  pc.Type("N");
  RunToEnd([&] { got = ReadAllowedKey(tk, Characters("jJnN")); });
  EXPECT_EQ('N', got);

  // The reader without search hands Ctrl+A over, and a right click alone is no key.
  HeldClick(40, 12, 2);
  pc.Key(1);
  // Every character is accepted here, so getting 1 shows that the right click was passed over.
  RunToEnd([&] { got = ReadAllowedKeyNoSearch(tk, CharacterRange(0, 255)); });
  EXPECT_EQ(1, got);
}

TEST_F(MouseTest, ReadKeyWithSearchReportsExtendedKeys) {
  pc.Extended(key::kPageDown);
  Key got;
  RunToEnd([&] { got = ReadKeyWithSearch(tk); });
  EXPECT_EQ((Key{0, key::kPageDown}), got);
}

TEST_F(MouseTest, OwnCursorFollowsTheMouseAndRestoresTheCell) {
  HideMouse(tk);
  WriteAt(tk, 0, 0, "Q");
  // The own cursor puts this character back when it leaves its cell, so it must be set before the
  // cursor is switched on; the Q at the end depends on it.
  tk.mouse.savedCharacter = ReadCharAt(tk, 0, 0);
  OwnCursorOn(tk);
  ShowMouse(tk);
  // The driver's cursor leaves the cell as it is, so the own ♦ is all there is.
  DefineMouseCursor(tk, 0, 0, 0, 0);
  WriteAt(tk, 0, 10, "abcdef");
  pc.MoveMouse(2, 10);
  pc.MoveMouse(2, 10);
  pc.MoveMouse(4, 10);
  pc.MoveMouse(4, 10);
  pc.Type("k");
  RunToEnd([&] { ReadKeyOrClick(tk); });
  // The literal is split because "\x04f" would be read as a single hex escape.
  EXPECT_EQ("abcd\x04" "f", pc.Row(10).substr(0, 6));
  EXPECT_EQ('Q', pc.Char(0, 0));

  // Redrawn under the ♦ meanwhile: the new character stays.
  WriteAt(tk, 4, 10, "Z");
  pc.MoveMouse(6, 10);
  pc.MoveMouse(6, 10);
  pc.Type("k");
  RunToEnd([&] { ReadKeyOrClick(tk); });
  EXPECT_EQ("abcdZf\x04", pc.Row(10).substr(0, 7));

  // Windows take the own cursor off the screen and put it back.
  OpenWindow(tk, 5, 9, 8, 11, 1, 15, 1, 0);
  EXPECT_EQ('\x04', pc.Char(6, 10));
  CloseWindow(tk);
  EXPECT_EQ("abcdZf\x04", pc.Row(10).substr(0, 7));
  OwnCursorOff(tk);
  EXPECT_EQ("abcdZf ", pc.Row(10).substr(0, 7));
}

// OwnCursorAuto shows the driver's cursor and looks for the ♦ on the screen. If it appears, the
// own cursor stays off; with a driver cursor that changes nothing, the own one is switched on.
TEST_F(MouseTest, OwnCursorAutoLooksForTheDriversDiamond) {
  DefineMouseCursor(tk, 4, 2, 15, 1);
  SetMousePosition(tk, 40, 12);
  EXPECT_EQ(4, pc.Char(40, 12));
  EXPECT_EQ(0x1F, pc.Attr(40, 12));
  HideMouse(tk);
  EXPECT_EQ(' ', pc.Char(40, 12));
  OwnCursorAuto(tk);
  EXPECT_FALSE(tk.mouse.ownCursor);
  EXPECT_FALSE(MouseVisible(tk));  // hidden again as it was

  DefineMouseCursor(tk, 0, 0, 0, 0);
  OwnCursorAuto(tk);
  EXPECT_TRUE(tk.mouse.ownCursor);
}

// The fixture's PC has a mouse, so this test builds a second one without. The queued click must
// neither count as input nor hold up the q behind it.
TEST_F(KeyboardTest, WithoutAMouseOnlyKeysCount) {
  pc::HardwareProfile profile = pc::testing::TestProfile();
  profile.mouseButtons = 0;
  pc::testing::ScriptedPc other(profile);
  Toolkit otherTk(other.machine);
  InitialiseToolkit(otherTk);
  EXPECT_EQ(0, MouseDetect(otherTk));
  EXPECT_FALSE(MouseVisible(otherTk));
  OwnCursorAuto(otherTk);
  EXPECT_FALSE(otherTk.mouse.ownCursor);
  other.MoveMouse(3, 3, 1);
  other.Type("q");
  KeyOrClick got;
  EXPECT_FALSE(other.RunUntilInputWait([&] { got = ReadKeyOrClick(otherTk); }));
  EXPECT_EQ('q', got.character);
}

}  // namespace
}  // namespace toolkit
