// The mouse driver (interrupt 33h) with its software text cursor drawn into video memory.
#include <algorithm>

#include "pc/machine_state.h"

namespace pc {

void Machine::State::DrawMouseCursor() {
  if (mouse.counter < 0 || mouse.drawn) return;
  uint32_t at = PageAddress(ActivePage()) + uint32_t(((mouse.y / 8) * 80 + mouse.x / 8) * 2);
  uint8_t* cell = memory.Linear(at);
  mouse.saved = uint16_t(cell[0] | (cell[1] << 8));
  uint16_t shown = uint16_t((mouse.saved & mouse.screenMask) ^ mouse.cursorMask);
  cell[0] = uint8_t(shown);
  cell[1] = uint8_t(shown >> 8);
  mouse.drawn = true;
  mouse.drawnAt = at;
}

void Machine::State::EraseMouseCursor() {
  if (!mouse.drawn) return;
  // As the real driver does: the saved cell goes back whatever was written there meanwhile,
  // which is why programs hide the cursor around their screen writes.
  uint8_t* cell = memory.Linear(mouse.drawnAt);
  cell[0] = uint8_t(mouse.saved);
  cell[1] = uint8_t(mouse.saved >> 8);
  mouse.drawn = false;
}

void Machine::State::Mouse(Registers& r) {
  switch (r.ax) {
    case 0x0000:
    case 0x0021:
      EraseMouseCursor();
      mouse.counter = -1;
      mouse.pressedSinceRead = 0;
      mouse.x = 320;
      mouse.y = 96;
      mouse.screenMask = 0x77FF;
      mouse.cursorMask = 0x7700;
      r.ax = 0xFFFF;
      r.bx = profile.mouseButtons;
      break;
    case 0x0001:
      if (mouse.counter < 0) ++mouse.counter;
      DrawMouseCursor();
      break;
    case 0x0002:
      if (mouse.counter == 0) EraseMouseCursor();
      --mouse.counter;
      break;
    case 0x0003:
      WaitForInput(IdleTimeout());
      r.bx = mouse.buttons | mouse.pressedSinceRead;
      mouse.pressedSinceRead = 0;
      r.cx = uint16_t(mouse.x);
      r.dx = uint16_t(mouse.y);
      break;
    case 0x0004:
      EraseMouseCursor();
      mouse.x = std::clamp(int(int16_t(r.cx)), 0, 639) & ~7;
      mouse.y = std::clamp(int(int16_t(r.dx)), 0, 199) & ~7;
      DrawMouseCursor();
      break;
    case 0x000A:
      if (r.bx != 0) break;  // only the software cursor: there is no hardware text cursor to lend
      EraseMouseCursor();
      mouse.screenMask = r.cx;
      mouse.cursorMask = r.dx;
      DrawMouseCursor();
      break;
    case 0x002A:
      r.ax = uint16_t(int16_t(mouse.counter));
      r.bx = 0;
      r.cx = 0;
      r.dx = 4;  // a PS/2 mouse
      break;
    default: break;
  }
}

}  // namespace pc
