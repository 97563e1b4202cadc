// A PC for the tests: a profile, a scripted front end, a virtual clock, a host and the machine,
// with helpers to type, click and read the screen back. A fixture whose front end does more (types
// in stages, answers questions) names its own kind of ScriptedFront: BasicScriptedPc<ItsFront>.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "pc/clock.h"
#include "pc/front/scripted.h"
#include "pc/host.h"
#include "pc/pc.h"

namespace pc::testing {

// One colour VGA, LPT1 kept in memory (read it with Printed), a two-button mouse, 16 MB of
// XMS, the hard disk C: as the whole file system.
HardwareProfile TestProfile();

// The scan code a key of that character has (pc::keys::ScanCodeOf), without the header.
uint8_t ScanCodeOf(uint8_t character);

template <typename FrontKind = ScriptedFront>
class BasicScriptedPc {
 public:
  // On this Linux host's files, or on those of `host` (a MemoryHost, say).
  explicit BasicScriptedPc(HardwareProfile profile = TestProfile(), CalendarDate today = CalendarDate{1997, 3, 5})
      : posixHost_(std::make_unique<PosixHost>()), clock(today), front(&clock),
        machine(std::move(profile), front, clock, *posixHost_) {}
  BasicScriptedPc(HardwareProfile profile, Host& host, CalendarDate today = CalendarDate{1997, 3, 5})
      : clock(today), front(&clock), machine(std::move(profile), front, clock, host) {}

 private:
  std::unique_ptr<PosixHost> posixHost_;

 public:
  VirtualClock clock;
  FrontKind front;
  Machine machine;

  // Input, queued in order. Text is code page 437 bytes ("\x84" for ä), each with its scan code.
  void Type(std::string_view cp437) {
    for (char c : cp437) Key(uint8_t(c));
  }
  void Key(uint8_t character, uint8_t scan) { front.QueueKey(KeyPress{character, scan}); }
  void Key(uint8_t character) { Key(character, ScanCodeOf(character)); }  // with its usual scan code
  void Extended(uint8_t scan) { Key(0, scan); }  // character 0 and the scan code (pc::keys::kUp, ...)
  void MoveMouse(int x, int y, uint8_t buttons = 0) { front.QueueMouse(MouseReport{x, y, buttons}); }
  void Click(int x, int y, uint8_t buttons = 1) {  // pressed at (x, y), then released
    MoveMouse(x, y, buttons);
    MoveMouse(x, y, 0);
  }

  // Runs `body` until it returns (false) or waits for input with the queue empty (true).
  bool RunUntilInputWait(const std::function<void()>& body) {
    try {
      body();
    } catch (const InputExhausted&) {
      return true;
    }
    return false;
  }

  // The screen as the front end shows it (active page of the selected display), or a page.
  std::string Row(int y) const {  // 80 code page 437 characters
    std::string row;
    for (int x = 0; x < 80; ++x) row += char(Char(x, y));
    return row;
  }
  std::string Row(int y, uint8_t page, uint16_t segment = 0xB800) const {
    std::string row;
    const Memory& m = machine.memory();
    for (int x = 0; x < 80; ++x) row += char(m.Byte(segment, uint16_t(page * 4096 + (y * 80 + x) * 2)));
    return row;
  }
  uint8_t Char(int x, int y) const { return machine.Screen().cells[(y * 80 + x) * 2]; }
  uint8_t Attr(int x, int y) const { return machine.Screen().cells[(y * 80 + x) * 2 + 1]; }
  int CursorX() const { return machine.Screen().cursorX; }
  int CursorY() const { return machine.Screen().cursorY; }

  std::string Printed(int port = 0) const { return machine.printerJobs().Capture(port); }
  Registers Call(uint8_t interrupt, Registers regs) {
    machine.Interrupt(interrupt, regs);
    return regs;
  }
};

using ScriptedPc = BasicScriptedPc<>;

}  // namespace pc::testing
