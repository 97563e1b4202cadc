// A PC for the tests: a profile, the scripted front end, a virtual clock and the machine, with
// helpers to type, click and read the screen back.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "pc/clock.h"
#include "pc/front/scripted.h"
#include "pc/pc.h"

namespace pc::testing {

// One colour VGA, LPT1 kept in memory (read it with Printed), a two-button mouse, 16 MB of
// XMS, the hard disk C: as the whole file system.
HardwareProfile TestProfile();

class ScriptedPc {
 public:
  // On this Linux host's files, or on those of `host` (a MemoryHost, say).
  explicit ScriptedPc(HardwareProfile profile = TestProfile(), CalendarDate today = CalendarDate{1997, 3, 5});
  ScriptedPc(HardwareProfile profile, Host& host, CalendarDate today = CalendarDate{1997, 3, 5});

 private:
  PosixHost posixHost_;

 public:
  VirtualClock clock;
  ScriptedFront front;
  Machine machine;

  // Input, queued in order. Text is code page 437 bytes ("\x84" for ä), each with its scan code.
  void Type(std::string_view cp437);
  void Key(uint8_t character, uint8_t scan);
  void Key(uint8_t character);         // an ordinary key with its usual scan code
  void Extended(uint8_t scan);         // character 0 and the scan code (pc::keys::kUp, ...)
  void MoveMouse(int x, int y, uint8_t buttons = 0);
  void Click(int x, int y, uint8_t buttons = 1);  // pressed at (x, y), then released

  // Runs `body` until it returns (false) or waits for input with the queue empty (true).
  bool RunUntilInputWait(const std::function<void()>& body);

  // The screen as the front end shows it (active page of the selected display), or a page.
  std::string Row(int y) const;  // 80 code page 437 characters
  std::string Row(int y, uint8_t page, uint16_t segment = 0xB800) const;
  uint8_t Char(int x, int y) const;
  uint8_t Attr(int x, int y) const;
  int CursorX() const;
  int CursorY() const;

  std::string Printed(int port = 0) const { return machine.PrinterCapture(port); }
  Registers Call(uint8_t interrupt, Registers regs);
};

}  // namespace pc::testing
