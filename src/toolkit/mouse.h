// The mouse through the driver on interrupt 33h, the own mouse cursor, the hotspot map and the
// windows with a close box.
#pragma once

#include <cstdint>

#include "toolkit/keyboard.h"
#include "toolkit/toolkit.h"

namespace toolkit {

inline constexpr uint8_t kMouseCursorCharacter = 4;  // ♦

struct MouseReading {
  uint8_t x = 0, y = 0;  // cell
  bool left = false, right = false;
};

uint8_t MouseDetect(Toolkit& tk);
uint8_t MousePresent(const Toolkit& tk);
bool MouseVisible(Toolkit& tk);
void ShowMouse(Toolkit& tk);
void HideMouse(Toolkit& tk);
// Style 0 leaves the cell under the mouse as it is, 1 gives it the colours, 2 (and above) the
// character and the colours.
void DefineMouseCursor(Toolkit& tk, uint8_t character, uint8_t style, uint8_t foreground,
                       uint8_t background);
void SetMousePosition(Toolkit& tk, uint8_t x, uint8_t y);
MouseReading ReadMouse(Toolkit& tk);

void ClearHotspots(Toolkit& tk);
// Returns the code that cell (x1, y1) held before.
uint16_t SetHotspot(Toolkit& tk, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint16_t keyCode);
// The key of the hotspot at (x, y) (0, 0 when there is none), with a beep.
Key HotspotAt(Toolkit& tk, uint8_t x, uint8_t y);

void OwnCursorOn(Toolkit& tk);
void OwnCursorOff(Toolkit& tk);
void OwnCursorAuto(Toolkit& tk);
// Taking the own cursor off the screen and putting it back; every window and page change does.
void EraseOwnCursor(Toolkit& tk);
void DrawOwnCursor(Toolkit& tk);

// Keeps the driver's mouse cursor off the screen for its lifetime when it was visible, so the
// driver never saves or restores a stale cell.
class HiddenMouse {
 public:
  explicit HiddenMouse(Toolkit& tk);
  ~HiddenMouse();
  HiddenMouse(const HiddenMouse&) = delete;
  HiddenMouse& operator=(const HiddenMouse&) = delete;

 private:
  Toolkit& tk_;
  bool wasVisible_;
};

void OpenWindowWithCloseBox(Toolkit& tk, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2,
                            uint8_t style, uint8_t foreground, uint8_t background, uint8_t page);
// Returns the first interior column.
uint8_t OpenCentredWindowWithCloseBox(Toolkit& tk, uint8_t width, uint8_t y1, uint8_t y2,
                                      uint8_t style, uint8_t foreground, uint8_t background,
                                      uint8_t page);

}  // namespace toolkit
