#include "pc/testing.h"

#include "pc/keys.h"

namespace pc::testing {

HardwareProfile TestProfile() {
  HardwareProfile profile;
  profile.printers = {PrinterPort{""}};
  return profile;
}

ScriptedPc::ScriptedPc(HardwareProfile profile, CalendarDate today)
    : clock(today), front(&clock), machine(std::move(profile), front, clock, posixHost_) {}

ScriptedPc::ScriptedPc(HardwareProfile profile, Host& host, CalendarDate today)
    : clock(today), front(&clock), machine(std::move(profile), front, clock, host) {}

void ScriptedPc::Type(std::string_view cp437) {
  for (char c : cp437) Key(uint8_t(c));
}

void ScriptedPc::Key(uint8_t character, uint8_t scan) { front.QueueKey(KeyPress{character, scan}); }
void ScriptedPc::Key(uint8_t character) { Key(character, keys::ScanCodeOf(character)); }
void ScriptedPc::Extended(uint8_t scan) { Key(0, scan); }

void ScriptedPc::MoveMouse(int x, int y, uint8_t buttons) { front.QueueMouse(MouseReport{x, y, buttons}); }

void ScriptedPc::Click(int x, int y, uint8_t buttons) {
  MoveMouse(x, y, buttons);
  MoveMouse(x, y, 0);
}

bool ScriptedPc::RunUntilInputWait(const std::function<void()>& body) {
  try {
    body();
  } catch (const InputExhausted&) {
    return true;
  }
  return false;
}

std::string ScriptedPc::Row(int y) const {
  ScreenImage screen = machine.Screen();
  std::string row;
  for (int x = 0; x < 80; ++x) row += char(screen.cells[(y * 80 + x) * 2]);
  return row;
}

std::string ScriptedPc::Row(int y, uint8_t page, uint16_t segment) const {
  std::string row;
  const Memory& m = machine.memory();
  for (int x = 0; x < 80; ++x) row += char(m.Byte(segment, uint16_t(page * 4096 + (y * 80 + x) * 2)));
  return row;
}

uint8_t ScriptedPc::Char(int x, int y) const { return machine.Screen().cells[(y * 80 + x) * 2]; }
uint8_t ScriptedPc::Attr(int x, int y) const { return machine.Screen().cells[(y * 80 + x) * 2 + 1]; }
int ScriptedPc::CursorX() const { return machine.Screen().cursorX; }
int ScriptedPc::CursorY() const { return machine.Screen().cursorY; }

Registers ScriptedPc::Call(uint8_t interrupt, Registers regs) {
  machine.Interrupt(interrupt, regs);
  return regs;
}

}  // namespace pc::testing
