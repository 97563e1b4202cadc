// The mouse driver on interrupt 33h, the own mouse cursor, hotspots and close boxes.
#include "toolkit/mouse.h"

#include <chrono>

#include "toolkit/bios.h"
#include "toolkit/screen.h"

namespace toolkit {
namespace {

// Passes requests to the mouse driver and keeps the toolkit's own mouse state: whether a mouse is
// present, the own cursor with the character beneath it, and a map with one key code per screen
// cell. MouseDetect has to set tk.mouse.present first, since showing, hiding and the visibility
// test depend on it. Clicks become keys through the map: SetHotspot fills it, HotspotAt looks a
// cell up, and the close box windows enter Esc there.
pc::Registers Mouse(Toolkit& tk, uint16_t service, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  return bios::MouseService(tk.machine, service, bx, cx, dx);
}

bool InMap(int x, int y) { return x >= 0 && x < kHotspotColumns && y >= 0 && y < kHotspotRows; }

const char kCloseBox[] = "[\xFE]";

}  // namespace

// The state found here decides what the destructor does, so an inner object that finds the cursor
// already hidden leaves it hidden for the outer one.
HiddenMouse::HiddenMouse(Toolkit& tk) : tk_(tk), wasVisible_(MouseVisible(tk)) {
  if (wasVisible_) HideMouse(tk_);
}

HiddenMouse::~HiddenMouse() {
  if (wasVisible_) ShowMouse(tk_);
}

uint8_t MouseDetect(Toolkit& tk) {
  pc::Registers r = Mouse(tk, 0x00);
  if (r.ax != 0xFFFF) {
    tk.mouse.present = 0;
  } else {
    // The driver reports two buttons as FFFFh.
    tk.mouse.present = r.bx == 0xFFFF ? 2 : uint8_t(r.bx);
  }
  return tk.mouse.present;
}

uint8_t MousePresent(const Toolkit& tk) { return tk.mouse.present; }

bool MouseVisible(Toolkit& tk) {
  if (tk.mouse.present == 0) return false;
  pc::Registers r = Mouse(tk, 0x2A);
  // Service 2Ah returns the driver's cursor counter in AX; a negative one means hidden, and AL =
  // FFh is taken as hidden too.
  return r.al() != 0xFF && int16_t(r.ax) >= 0;
}

void ShowMouse(Toolkit& tk) {
  // The driver counts its show and hide calls, so it is called only when the state has to change;
  // repeated hides would otherwise need as many shows.
  if (tk.mouse.present != 0 && !MouseVisible(tk)) Mouse(tk, 0x01);
}

void HideMouse(Toolkit& tk) {
  if (MouseVisible(tk)) Mouse(tk, 0x02);
}

void DefineMouseCursor(Toolkit& tk, uint8_t character, uint8_t style, uint8_t foreground,
                       uint8_t background) {
  // The driver's text cursor: cell := (cell AND screen mask) XOR cursor mask.
  const uint16_t attribute = uint16_t(((background & 7) << 4 | (foreground & 0x0F)) << 8);
  // In both masks the high byte is the attribute and the low byte the character. Foreground 15 on
  // background 4 gives 4F00h: style 1 keeps the character and replaces the colours, while style 2
  // clears the cell and, with character 4, puts 4F04h there.
  uint16_t screenMask = 0xFFFF, cursorMask = 0x0000;
  if (style == 1) {
    screenMask = 0x00FF;
    cursorMask = attribute;
  } else if (style >= 2) {
    screenMask = 0x0000;
    cursorMask = uint16_t(attribute | character);
  }
  Mouse(tk, 0x0A, 0x0000, screenMask, cursorMask);
}

void SetMousePosition(Toolkit& tk, uint8_t x, uint8_t y) {
  HideMouse(tk);
  Mouse(tk, 0x04, 0, uint16_t(x << tk.mouse.coordinateShift), uint16_t(y << tk.mouse.coordinateShift));
  // The driver is asked to show the cursor even when it was hidden before the call.
  ShowMouse(tk);
}

MouseReading ReadMouse(Toolkit& tk) {
  pc::Registers r = Mouse(tk, 0x03);
  MouseReading m;
  m.x = uint8_t(r.cx >> tk.mouse.coordinateShift);
  m.y = uint8_t(r.dx >> tk.mouse.coordinateShift);
  m.left = r.bx & 1;
  m.right = r.bx & 2;
  return m;
}

void ClearHotspots(Toolkit& tk) { tk.hotspots.fill(0); }

uint16_t SetHotspot(Toolkit& tk, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint16_t keyCode) {
  // Only the first corner's old code is returned, and 0 when that corner lies outside the map.
  uint16_t previous = InMap(x1, y1) ? tk.hotspots[size_t(x1 + kHotspotColumns * y1)] : 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (InMap(x, y)) tk.hotspots[size_t(x + kHotspotColumns * y)] = keyCode;
  return previous;
}

Key HotspotAt(Toolkit& tk, uint8_t x, uint8_t y) {
  uint16_t code = InMap(x, y) ? tk.hotspots[size_t(x + kHotspotColumns * y)] : 0;
  Beep(tk);
  // Codes are laid out like BIOS key words: 27 gives character 27, and 4700h gives character 0
  // with scan code 47h.
  return Key{uint8_t(code), uint8_t(code >> 8)};
}

void OwnCursorOn(Toolkit& tk) { tk.mouse.ownCursor = true; }

void OwnCursorOff(Toolkit& tk) {
  // The ♦ must not stay behind on the screen when nobody is going to erase it any more.
  EraseOwnCursor(tk);
  // The flag goes last, because EraseOwnCursor does nothing once it is off.
  tk.mouse.ownCursor = false;
}

void OwnCursorAuto(Toolkit& tk) {
  if (tk.mouse.present == 0) {
    OwnCursorOff(tk);
    return;
  }
  bool wasVisible = MouseVisible(tk);
  // The test below reads the cell under the mouse, so the driver's cursor has to be on the screen
  // for it.
  if (!wasVisible) ShowMouse(tk);
  MouseReading m = ReadMouse(tk);
  // When the driver draws its ♦ into the screen there is no need for an own cursor.
  tk.mouse.ownCursor = ReadCharAt(tk, m.x, m.y) != kMouseCursorCharacter;
  if (!wasVisible) HideMouse(tk);
}

void EraseOwnCursor(Toolkit& tk) {
  if (!tk.mouse.ownCursor) return;
  // Only when the screen was not redrawn there meanwhile.
  if (ReadCharAt(tk, tk.mouse.ownX, tk.mouse.ownY) == kMouseCursorCharacter)
    WriteCharAt(tk, tk.mouse.ownX, tk.mouse.ownY, tk.mouse.savedCharacter);
}

void DrawOwnCursor(Toolkit& tk) {
  if (!tk.mouse.ownCursor) return;
  // The character must be saved before it is overwritten, as EraseOwnCursor puts it back.
  tk.mouse.savedCharacter = ReadCharAt(tk, tk.mouse.ownX, tk.mouse.ownY);
  WriteCharAt(tk, tk.mouse.ownX, tk.mouse.ownY, kMouseCursorCharacter);
}

void OpenWindowWithCloseBox(Toolkit& tk, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2,
                            uint8_t style, uint8_t foreground, uint8_t background, uint8_t page) {
  OpenWindow(tk, x1, y1, x2, y2, style, foreground, background, page);
  const WindowRecord& w = tk.windowStack.back();
  WriteAt(tk, uint8_t(w.x1 + 2), w.y1, kCloseBox);
  // The hotspot covers the three cells of the box and holds 27, so ReadKeyOrClick reports a click
  // there as Esc.
  SetHotspot(tk, uint8_t(w.x1 + 2), w.y1, uint8_t(w.x1 + 4), w.y1, 27);
}

uint8_t OpenCentredWindowWithCloseBox(Toolkit& tk, uint8_t width, uint8_t y1, uint8_t y2,
                                      uint8_t style, uint8_t foreground, uint8_t background,
                                      uint8_t page) {
  uint8_t c = OpenCentredWindow(tk, width, y1, y2, style, foreground, background, page);
  uint8_t top = tk.windowStack.back().y1;
  WriteAt(tk, uint8_t(c + 1), top, kCloseBox);
  // With c = 20, the box and its hotspot both cover columns 21 to 23.
  SetHotspot(tk, uint8_t(c + 1), top, uint8_t(c + 3), top, 27);
  return c;
}

}  // namespace toolkit
