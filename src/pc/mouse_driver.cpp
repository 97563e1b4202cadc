// The mouse driver (interrupt 33h) with its software text cursor drawn into video memory.
#include <algorithm>

#include "pc/mouse_driver.h"

namespace pc {

MouseDriver::MouseDriver(Memory& memory, uint8_t buttons, std::function<uint32_t()> cursorPage,
                         std::function<void()> waitForInput)
    : memory_(memory), buttonCount_(buttons), cursorPage_(std::move(cursorPage)),
      waitForInput_(std::move(waitForInput)) {}

void MouseDriver::Draw() {
  if (counter_ < 0 || drawn_) return;
  uint32_t at = cursorPage_() + uint32_t(((y_ / 8) * 80 + x_ / 8) * 2);
  uint8_t* cell = memory_.Linear(at);
  saved_ = uint16_t(cell[0] | (cell[1] << 8));
  uint16_t shown = uint16_t((saved_ & screenMask_) ^ cursorMask_);
  cell[0] = uint8_t(shown);
  cell[1] = uint8_t(shown >> 8);
  drawn_ = true;
  drawnAt_ = at;
}

void MouseDriver::Erase() {
  if (!drawn_) return;
  // As the real driver does: the saved cell goes back whatever was written there meanwhile,
  // which is why programs hide the cursor around their screen writes.
  uint8_t* cell = memory_.Linear(drawnAt_);
  cell[0] = uint8_t(saved_);
  cell[1] = uint8_t(saved_ >> 8);
  drawn_ = false;
}

uint8_t MouseDriver::Reset() {
  Erase();
  counter_ = -1;
  pressedSinceRead_ = 0;
  x_ = 320;
  y_ = 96;
  screenMask_ = 0x77FF;
  cursorMask_ = 0x7700;
  return buttonCount_;
}

void MouseDriver::Show() {
  if (counter_ < 0) ++counter_;
  Draw();
}

void MouseDriver::Hide() {
  if (counter_ == 0) Erase();
  --counter_;
}

MouseDriver::Position MouseDriver::ReadPosition() {
  waitForInput_();
  Position position{uint8_t(buttons_ | pressedSinceRead_), x_, y_};
  pressedSinceRead_ = 0;
  return position;
}

void MouseDriver::MoveTo(int x, int y) {
  Erase();
  x_ = std::clamp(x, 0, 639) & ~7;
  y_ = std::clamp(y, 0, 199) & ~7;
  Draw();
}

void MouseDriver::SetTextCursor(uint16_t screenMask, uint16_t cursorMask) {
  Erase();
  screenMask_ = screenMask;
  cursorMask_ = cursorMask;
  Draw();
}

void MouseDriver::Report(const MouseReport& report) {
  Erase();
  x_ = std::clamp(report.column, 0, 79) * 8;
  y_ = std::clamp(report.row, 0, 24) * 8;
  pressedSinceRead_ |= uint8_t(report.buttons & ~buttons_);
  buttons_ = report.buttons;
  Draw();
}

void MouseDriver::Service(Registers& r) {
  switch (r.ax) {
    case 0x0000:
    case 0x0021:
      r.bx = Reset();
      r.ax = 0xFFFF;
      break;
    case 0x0001: Show(); break;
    case 0x0002: Hide(); break;
    case 0x0003: {
      Position position = ReadPosition();
      r.bx = position.buttons;
      r.cx = uint16_t(position.x);
      r.dx = uint16_t(position.y);
      break;
    }
    case 0x0004: MoveTo(int16_t(r.cx), int16_t(r.dx)); break;
    case 0x000A:
      if (r.bx != 0) break;  // only the software cursor: there is no hardware text cursor to lend
      SetTextCursor(r.cx, r.dx);
      break;
    case 0x002A:
      r.ax = uint16_t(int16_t(counter_));
      r.bx = 0;
      r.cx = 0;
      r.dx = 4;  // a PS/2 mouse
      break;
    default: break;
  }
}

}  // namespace pc
