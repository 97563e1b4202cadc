// Text screen, colours and windows. Cells go straight into video memory; only cursor moves, page
// selection, scrolling and the border colour use the video BIOS.
#include "toolkit/screen.h"

#include <algorithm>
#include <cstdlib>

#include "toolkit/bios.h"
#include "toolkit/mouse.h"

namespace toolkit {
namespace {

// Longest text one call writes; the rest is cut off without notice. WriteCentred halves the same
// limited length, so its start fits what WriteAt puts out.
constexpr size_t kMaxText = 255;

// currentDisplay counts from 1, the array from 0. A display of kind 0 gets the row without pages,
// whose segment still makes cell writes land in video memory.
const KindInfo& KindOfCurrent(const Toolkit& tk) {
  return tk.kinds[tk.displays[tk.currentDisplay - 1].kind];
}

// A cell takes two bytes, the character first and the attribute after it. Position 81 on page 1 of
// a 4096-byte page is at 4096 + 162 = 4258.
uint16_t CellOffset(const Toolkit& tk, uint8_t page, uint32_t position) {
  return uint16_t(page * KindOfCurrent(tk).pageSize + position * 2);
}

// Cells are counted row by row: (5, 2) on 80 columns is 165. Nothing is checked here, so an x
// beyond the last column falls into the next row.
uint32_t Position(const DisplayRecord& d, int x, int y) { return uint32_t(x + d.columns * y); }

// Writes both bytes as one word: 'A' (0x41) in attribute 7 becomes 0x0741. Taking the mouse cursor
// away first is left to the callers.
void StoreCell(Toolkit& tk, uint8_t page, uint32_t position, uint8_t character, uint8_t attribute) {
  tk.machine.memory().SetWord(VideoSegment(tk), CellOffset(tk, page, position),
                              uint16_t(character | (attribute << 8)));
}

uint16_t LoadCell(const Toolkit& tk, uint8_t page, uint32_t position) {
  return tk.machine.memory().Word(VideoSegment(tk), CellOffset(tk, page, position));
}

void SetAttributeByte(Toolkit& tk, uint8_t page, uint32_t position, uint8_t attribute) {
  tk.machine.memory().Byte(VideoSegment(tk), uint16_t(CellOffset(tk, page, position) + 1)) = attribute;
}

uint8_t AttributeByte(const Toolkit& tk, uint8_t page, uint32_t position) {
  return tk.machine.memory().Byte(VideoSegment(tk), uint16_t(CellOffset(tk, page, position) + 1));
}

// Writes the text from the cursor on, scrolling at the end of the screen; the position after it.
uint32_t WriteFromCursor(Toolkit& tk, std::string_view text) {
  HiddenMouse hidden(tk);
  DisplayRecord& d = CurrentDisplay(tk);
  const uint32_t cells = uint32_t(d.rows) * d.columns;
  uint32_t position = Position(d, WhereX(tk), WhereY(tk));
  for (char c : text.substr(0, kMaxText)) {
    StoreCell(tk, d.page, position, uint8_t(c), d.attribute);
    // After the last cell the screen moves up a line and the position goes back one row, from 2000
    // to 1920. The returned position therefore lies on the screen, which WriteText and WriteLine
    // rely on when they turn it into a row.
    if (++position >= cells) {
      ScrollRegion(tk, 0, 0, uint8_t(d.columns - 1), uint8_t(d.rows - 1), 1);
      position -= d.columns;
    }
  }
  return position;
}

// The own mouse cursor is taken off the screen while windows and pages change.
class OwnCursorLifted {
 public:
  // Holding an object of this class keeps the cursor away until the scope ends, early returns
  // included.
  explicit OwnCursorLifted(Toolkit& tk) : tk_(tk) { EraseOwnCursor(tk_); }
  ~OwnCursorLifted() { DrawOwnCursor(tk_); }
  // A copy would draw the cursor a second time when it is destroyed.
  OwnCursorLifted(const OwnCursorLifted&) = delete;
  OwnCursorLifted& operator=(const OwnCursorLifted&) = delete;

 private:
  Toolkit& tk_;
};

}  // namespace

// The reference points into the toolkit's array: after SelectDisplay it still means the display
// that was current when it was taken.
DisplayRecord& CurrentDisplay(Toolkit& tk) { return tk.displays[tk.currentDisplay - 1]; }

uint16_t VideoSegment(const Toolkit& tk) { return KindOfCurrent(tk).segment; }

void WriteAt(Toolkit& tk, uint8_t x, uint8_t y, std::string_view text) {
  HiddenMouse hidden(tk);
  DisplayRecord& d = CurrentDisplay(tk);
  const uint32_t cells = uint32_t(d.rows) * d.columns;
  uint32_t position = Position(d, x, y);
  for (char c : text.substr(0, kMaxText)) {
    // Text runs on from the right edge into the next row but stops at the end of the screen.
    // Unlike WriteText, this neither scrolls nor moves the cursor.
    if (position >= cells) break;
    StoreCell(tk, d.page, position++, uint8_t(c), d.attribute);
  }
}

// x is the middle column: 10 characters around column 40 start at 35, and 5 characters start at
// 38.
void WriteCentred(Toolkit& tk, uint8_t x, uint8_t y, std::string_view text) {
  // A text wider than twice the column starts at the left edge instead of wrapping round.
  int start = int(x) - int(std::min(text.size(), kMaxText) / 2);
  WriteAt(tk, uint8_t(std::max(start, 0)), y, text);
}

void WriteText(Toolkit& tk, std::string_view text) {
  DisplayRecord& d = CurrentDisplay(tk);
  uint32_t position = WriteFromCursor(tk, text);
  // Turns the position back into coordinates: 165 on 80 columns is column 5, row 2.
  GotoXY(tk, uint8_t(position % d.columns), uint8_t(position / d.columns));
}

void WriteLine(Toolkit& tk, std::string_view text) {
  DisplayRecord& d = CurrentDisplay(tk);
  // A text that exactly fills its row already ends at the start of the next one, so the cursor
  // goes one row further and leaves an empty row between.
  uint32_t nextRow = WriteFromCursor(tk, text) / d.columns + 1;
  // A text ending in row 24 gives nextRow 25: the screen scrolls once and the cursor stays in the
  // last row, at column 0.
  if (nextRow == d.rows) ScrollRegion(tk, 0, 0, uint8_t(d.columns - 1), uint8_t(d.rows - 1), 1);
  GotoXY(tk, 0, uint8_t(std::min<uint32_t>(nextRow, d.rows - 1)));
}

uint8_t ReadCharAt(Toolkit& tk, uint8_t x, uint8_t y) {
  // No hiding here: the automatic own-cursor test must see the ♦ the mouse driver drew.
  DisplayRecord& d = CurrentDisplay(tk);
  return uint8_t(LoadCell(tk, d.page, Position(d, x, y)));
}

// Replaces the character and keeps the colours the cell already has, whereas WriteAt uses the
// display's attribute.
void WriteCharAt(Toolkit& tk, uint8_t x, uint8_t y, uint8_t character) {
  HiddenMouse hidden(tk);
  DisplayRecord& d = CurrentDisplay(tk);
  uint32_t position = Position(d, x, y);
  StoreCell(tk, d.page, position, character, AttributeByte(tk, d.page, position));
}

namespace {

// Both paints change only the attribute byte of every cell of the rectangle.
template <typename Change>
void PaintAttributes(Toolkit& tk, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, Change change) {
  HiddenMouse hidden(tk);
  DisplayRecord& d = CurrentDisplay(tk);
  // Both corners are included, and int counters let a bound of 255 end the loop. Corners in the
  // wrong order paint nothing; they are not sorted as in OpenWindow.
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      uint32_t position = Position(d, x, y);
      SetAttributeByte(tk, d.page, position, change(AttributeByte(tk, d.page, position)));
    }
}

}  // namespace

// Bits 4 to 6 are the background; the mask 0x8F keeps blinking and foreground. Colour 1 turns 0x07
// into 0x17.
void PaintBackground(Toolkit& tk, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t colour) {
  PaintAttributes(tk, x1, y1, x2, y2,
                  [colour](uint8_t attribute) { return uint8_t((colour & 7) * 16 + (attribute & 0x8F)); });
}

// The upper half, background and blink bit, stays: colour 15 turns 0x17 into 0x1F.
void PaintForeground(Toolkit& tk, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t colour) {
  PaintAttributes(tk, x1, y1, x2, y2,
                  [colour](uint8_t attribute) { return uint8_t((attribute & 0xF0) + (colour & 0x0F)); });
}

void ClearScreen(Toolkit& tk) {
  {
    HiddenMouse hidden(tk);
    DisplayRecord& d = CurrentDisplay(tk);
    for (uint32_t position = 0; position < uint32_t(d.rows) * d.columns; ++position)
      StoreCell(tk, d.page, position, ' ', d.attribute);
  }
  GotoXY(tk, 0, 0);
}

// Positive counts move the text up, negative ones down; 0 blanks the whole region. Freed lines
// take the display's current attribute.
void ScrollRegion(Toolkit& tk, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, int16_t lines) {
  // The BIOS moves the cells the driver's cursor is drawn in: it must not be on the screen then.
  HiddenMouse hidden(tk);
  DisplayRecord& d = CurrentDisplay(tk);
  x2 = uint8_t(std::min<int>(x2, d.columns - 1));
  y2 = uint8_t(std::min<int>(y2, d.rows - 1));
  int count = std::abs(int(lines));
  // More lines than any region has: blank it.
  bios::Scroll(tk.machine, lines >= 0, count > 255 ? 0 : uint8_t(count), d.attribute, y1, x1, y2, x2);
}

void GotoXY(Toolkit& tk, uint8_t x, uint8_t y) {
  DisplayRecord& d = CurrentDisplay(tk);
  bios::SetCursor(tk.machine, d.page, uint8_t(std::min<int>(x, d.columns - 1)), uint8_t(std::min<int>(y, d.rows - 1)));
}

// The position is read from the BIOS on each call, so cursor moves made outside the toolkit are
// seen too.
uint8_t WhereX(Toolkit& tk) { return bios::CursorOf(tk.machine, CurrentDisplay(tk).page).column; }
uint8_t WhereY(Toolkit& tk) { return bios::CursorOf(tk.machine, CurrentDisplay(tk).page).row; }

void SetForeground(Toolkit& tk, bool blink, uint8_t colour) {
  uint8_t& attribute = CurrentDisplay(tk).attribute;
  // The blink bit is set anew each time, so a call without blink ends blinking. 0x17 with colour
  // 12 and blink gives 0x10 + 0x0C + 0x80 = 0x9C.
  attribute = uint8_t((attribute & 0x70) + (colour & 0x0F) + (blink ? 0x80 : 0));
}

void SetBackground(Toolkit& tk, uint8_t colour) {
  uint8_t& attribute = CurrentDisplay(tk).attribute;
  attribute = uint8_t((colour & 7) * 16 + (attribute & 0x8F));
}

uint8_t GetAttribute(Toolkit& tk) { return CurrentDisplay(tk).attribute; }
// Affects later writes only; cells already on the screen keep their colours.
void SetAttribute(Toolkit& tk, uint8_t attribute) { CurrentDisplay(tk).attribute = attribute; }

// An index beyond the table leaves the colour as it was.
void UseColour(Toolkit& tk, uint8_t index, bool blink) {
  if (index < ColourTable.size()) SetForeground(tk, blink, ColourTable[index]);
}

void UseBackgroundColour(Toolkit& tk, uint8_t index) {
  // SetBackground keeps three bits, so the bright entries lose their brightness: kLightRed (12)
  // gives 4, the same background as kRed.
  if (index < ColourTable.size()) SetBackground(tk, ColourTable[index]);
}

void ClearInColour(Toolkit& tk, uint8_t index) {
  // Clearing comes first, so the blank cells keep the old attribute and the new colour holds only
  // for what is written afterwards.
  ClearScreen(tk);
  UseColour(tk, index, false);
}

void SetBorderColour(Toolkit& tk, uint8_t colour) {
  uint8_t kind = CurrentDisplay(tk).kind;
  // Only VGA and EGA (kinds 1 and 2) get a border colour.
  if (kind != 1 && kind != 2) return;
  bios::SetBorder(tk.machine, colour);
}

void SetPage(Toolkit& tk, uint8_t page) {
  OwnCursorLifted lifted(tk);
  // Kind 0 has no pages, so every page is refused there.
  if (page >= KindOfCurrent(tk).pages) return;
  HiddenMouse hidden(tk);
  bios::SetActivePage(tk.machine, page);
  // The record must change before the scope ends: the own cursor is drawn again on leaving, after
  // the page switch.
  CurrentDisplay(tk).page = page;
}

uint8_t GetPage(Toolkit& tk) { return CurrentDisplay(tk).page; }

// Keeps the covered cells in a record on the window stack, from which CloseWindow puts them back.
// Everything goes to `page`, which need not be the visible one. Overlapping windows come off
// correctly because the last opened is closed first.
void OpenWindow(Toolkit& tk, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t style,
                uint8_t foreground, uint8_t background, uint8_t page) {
  OwnCursorLifted lifted(tk);
  WindowRecord w;
  w.x1 = std::min(x1, x2);
  w.x2 = std::max(x1, x2);
  w.y1 = std::min(y1, y2);
  w.y2 = std::max(y1, y2);
  w.style = style > 2 ? 0 : style;
  // Foreground keeps colour and blink bit, background three bits, so their sum below cannot
  // overflow: at most 0x8F + 0x70 = 0xFF.
  w.foreground = foreground & 0x8F;
  w.background = background & 7;
  w.page = page;
  w.savedCells.reserve(size_t(w.x2 - w.x1 + 1) * size_t(w.y2 - w.y1 + 1));
  {
    HiddenMouse hidden(tk);
    DisplayRecord& d = CurrentDisplay(tk);
    // The cells are read before the frame is drawn, row by row; CloseWindow must walk them in the
    // same order.
    for (int y = w.y1; y <= w.y2; ++y)
      for (int x = w.x1; x <= w.x2; ++x) w.savedCells.push_back(LoadCell(tk, page, Position(d, x, y)));

    const uint8_t attribute = uint8_t(w.foreground + w.background * 16);
    const auto& frame = FrameStyle[w.style];
    auto put = [&](int x, int y, uint8_t c) { StoreCell(tk, page, Position(d, x, y), c, attribute); };
    put(w.x1, w.y1, frame[0]);
    put(w.x2, w.y1, frame[1]);
    put(w.x1, w.y2, frame[2]);
    put(w.x2, w.y2, frame[3]);
    for (int x = w.x1 + 1; x < w.x2; ++x) {
      put(x, w.y1, frame[4]);
      put(x, w.y2, frame[4]);
    }
    for (int y = w.y1 + 1; y < w.y2; ++y) {
      put(w.x1, y, frame[5]);
      put(w.x2, y, frame[5]);
    }
    for (int y = w.y1 + 1; y < w.y2; ++y)
      for (int x = w.x1 + 1; x < w.x2; ++x) put(x, y, ' ');
  }
  tk.windowStack.push_back(std::move(w));
}

uint8_t CentredWindowLeft(uint8_t width) {
  // A window wider than the screen is kept on it.
  return uint8_t(std::max(39 - width / 2, 0));
}

uint8_t OpenCentredWindow(Toolkit& tk, uint8_t width, uint8_t y1, uint8_t y2, uint8_t style,
                          uint8_t foreground, uint8_t background, uint8_t page) {
  // Width 20 gives frame columns 29 and 50 with 30 to 49 inside, and 30 is returned. Above 78 the
  // right frame stays at column 79 and the inside is narrower than asked for.
  int x1 = CentredWindowLeft(width);
  int x2 = std::min(x1 + width + 1, 79);
  OpenWindow(tk, uint8_t(x1), y1, uint8_t(x2), y2, style, foreground, background, page);
  return uint8_t(x1 + 1);
}

void CloseWindow(Toolkit& tk) {
  OwnCursorLifted lifted(tk);
  if (tk.windowStack.empty()) return;
  {
    const WindowRecord& w = tk.windowStack.back();
    HiddenMouse hidden(tk);
    // The record holds the page but not the display, so the display current at opening must be
    // current again here.
    DisplayRecord& d = CurrentDisplay(tk);
    size_t i = 0;
    for (int y = w.y1; y <= w.y2; ++y)
      for (int x = w.x1; x <= w.x2; ++x) {
        uint16_t cell = w.savedCells[i++];
        StoreCell(tk, w.page, Position(d, x, y), uint8_t(cell), uint8_t(cell >> 8));
      }
  }
  // Only after the block above, as w refers to the record removed here.
  tk.windowStack.pop_back();
}

bool SelectDisplay(Toolkit& tk, uint8_t display) {
  // A refused display leaves the earlier one selected.
  if (display < 1 || display > 2 || tk.displays[display - 1].kind == 0) return false;
  tk.currentDisplay = display;
  const KindInfo& kind = KindOfCurrent(tk);
  pc::Memory& memory = tk.machine.memory();
  using namespace pc::address;
  memory.SetWord(kBiosDataSegment, kVideoBufferLength, kind.pageSize);
  uint16_t equipment = memory.Word(kBiosDataSegment, kEquipmentWord);
  // The segment decides, not the kind: ApplySegmentCorrections may have moved a VGA to the
  // monochrome segment.
  const bool colour = kind.segment == kColourText;
  // Bits 4 and 5 of the equipment word tell the BIOS the initial video mode. With bit 5 set, bit 4
  // clear means 80 × 25 colour and bit 4 set means monochrome.
  memory.SetWord(kBiosDataSegment, kEquipmentWord, uint16_t(colour ? equipment & ~0x10 : equipment | 0x10));
  const uint16_t port = colour ? 0x3D4 : 0x3B4;
  memory.SetWord(kBiosDataSegment, kCrtPort, port);

  // Registers 14 and 15 hold the high and low byte of the cursor address, counted in cells. The
  // register number goes to the port, the value is read from the next one.
  tk.machine.Out(port, 14);
  uint16_t address = uint16_t(tk.machine.In(port + 1) << 8);
  tk.machine.Out(port, 15);
  address |= tk.machine.In(port + 1);
  // The controller counts from the start of video memory; the cursor lies within its page.
  address %= uint16_t(kind.pageSize / 2);
  DisplayRecord& d = CurrentDisplay(tk);
  // A page has room for 2048 cells but shows 2000, so an address such as 2040 would give row 25
  // and is held at 24.
  bios::SetCursor(tk.machine, d.page, uint8_t(address % 80), uint8_t(std::min(address / 80, d.rows - 1)));
  return true;
}

bool DisplayKindsIn(Toolkit& tk, std::initializer_list<uint8_t> kinds, uint8_t& currentKind,
                    uint8_t& otherKind) {
  auto inSet = [&](uint8_t kind) { return std::find(kinds.begin(), kinds.end(), kind) != kinds.end(); };
  const uint8_t current = tk.displays[tk.currentDisplay - 1].kind;
  // Display 1 is paired with index 1, display 2 with index 0.
  const uint8_t other = tk.displays[tk.currentDisplay == 1 ? 1 : 0].kind;
  bool found = false;
  if (inSet(current)) {
    currentKind = current;
    found = true;
  }
  if (inSet(other)) {
    otherKind = other;
    found = true;
  }
  return found;
}

void Beep(Toolkit& tk) { tk.machine.Tone(1000, 100); }
void LowBeep(Toolkit& tk) { tk.machine.Tone(250, 100); }

}  // namespace toolkit
