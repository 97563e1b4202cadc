// The inside of the machine, shared by the files of the PC's services. Nothing outside src/pc
// includes this header.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pc/dos_services.h"
#include "pc/files.h"
#include "pc/mouse_driver.h"
#include "pc/pc.h"
#include "pc/printer_ports.h"
#include "pc/xms_driver.h"

namespace pc {

struct CrtController {
  bool present = false;
  uint8_t index = 0;
  std::array<uint8_t, 32> registers{};
};


struct Machine::State {
  State(Machine& m, HardwareProfile p, Front& f, Clock& c, Host& h)
      : machine(m), profile(std::move(p)), front(f), clock(c), host(h), files(h, profile) {}

  Machine& machine;
  Memory memory;
  HardwareProfile profile;
  Front& front;
  Clock& clock;
  Host& host;
  DosFiles files;

  std::map<uint32_t, Handler> routines;
  uint16_t nextRoutine = 0x1000;

  CrtController colourCrtc, monoCrtc;  // at 0x3D4 and 0x3B4
  bool hercules = false;
  uint8_t retrace = 0;
  uint8_t border = 0;
  bool blink = true;

  unsigned idlePolls = 0;  // polls for input in a row that found nothing
  std::chrono::milliseconds lastPresent{-1000};  // clock time the screen was last presented

  PrinterPorts printers{profile.printers, host, clock};
  DosServices dos{memory, files, host, clock, front,
                  [this](std::string_view text) { machine.WriteStandardOutput(text); },
                  [this](std::string_view text) {
                    for (char c : text) Teletype(uint8_t(c));
                  }};
  MouseDriver mouse{memory, profile.mouseButtons, [this] { return PageAddress(ActivePage()); },
                    [this] { WaitForInput(IdleTimeout()); }};
  XmsDriver xms{memory, profile.xmsKilobytes};
  FarPtr xmsEntry;

  std::string standardOutput;

  // machine.cpp
  void WaitForInput(std::chrono::milliseconds timeout);
  std::chrono::milliseconds IdleTimeout() const;
  void Apply(const InputEvent& event);
  CrtController* CrtcAt(uint16_t port);
  uint16_t VideoSegment() const;
  uint8_t ActivePage() const;
  uint32_t PageAddress(uint8_t page) const;

  // video.cpp
  void InitialiseVideo();
  void Video(Registers& r);
  void Teletype(uint8_t character);
  void SetVideoMode(uint8_t mode);
  void SetCursor(uint8_t page, uint8_t column, uint8_t row);
  void Scroll(int lines, uint8_t attribute, int top, int left, int bottom, int right);

  // keyboard (machine.cpp)
  void Keyboard(Registers& r);
};

}  // namespace pc
