// The inside of the machine, shared by the files of the PC's services. Nothing outside src/pc
// includes this header.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pc/dos_services.h"
#include "pc/dos_files.h"
#include "pc/keyboard_bios.h"
#include "pc/mouse_driver.h"
#include "pc/pc.h"
#include "pc/printer_ports.h"
#include "pc/video_bios.h"
#include "pc/xms_driver.h"

namespace pc {

// Members are built in the order declared, so memory and profile must stay above the services that
// take them. Several callbacks capture this, so a State must stay at one address.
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
  // Offset of the next handler in segment F000h. InstallHandler moves it on by 4, so the first two
  // sit at 1000h and 1004h.
  uint16_t nextRoutine = 0x1000;

  VideoBios video{memory, profile.displays, profile.videoMode,
                  [this](unsigned hertz, unsigned milliseconds) { machine.Tone(hertz, milliseconds); }};

  unsigned idlePolls = 0;  // polls for input in a row that found nothing
  // Starts in the past: an Interrupt at clock time 0 finds 1000 ms gone by, over its 50 ms limit,
  // and presents.
  std::chrono::milliseconds lastPresent{-1000};  // clock time the screen was last presented

  KeyboardBios keyboard{memory, [this] { WaitForInput(Front::kWaiting * 10); },
                        [this] { WaitForInput(IdleTimeout()); }, [this] { idlePolls = 0; }};
  PrinterPorts printers{profile.printers, memory, host, clock};
  PortJobs printerJobs{printers, host};
  // The first callback writes to standard output and the screen, the second to the screen alone.
  DosServices dos{memory, files, host, clock, front,
                  [this](std::string_view text) { machine.WriteStandardOutput(text); },
                  [this](std::string_view text) {
                    for (char c : text) video.Teletype(uint8_t(c));
                  }};
  MouseDriver mouse{memory, profile.mouseButtons, [this] { return video.PageAddress(video.ActivePage()); },
                    [this] { WaitForInput(IdleTimeout()); }};
  XmsDriver xms{memory, profile.xmsKilobytes};
  FarPtr xmsEntry;

  std::string standardOutput;

  // machine.cpp
  void WaitForInput(std::chrono::milliseconds timeout);
  // Gives 0 ms while idlePolls is 0 or 1, 10 ms from 2 to 9, then Front::kWaiting.
  std::chrono::milliseconds IdleTimeout() const;
  void Apply(const InputEvent& event);
};

}  // namespace pc
