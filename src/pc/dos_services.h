// The DOS services (interrupt 21h) the programs use: standard output, drives and directories on
// the drive table, disk space, the date, and starting a program through the command interpreter.
// Service decodes the registers; the typed functions do the work and answer with DOS codes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "pc/dos_files.h"
#include "pc/host.h"
#include "pc/pc.h"

namespace pc {

class DosServices {
 public:
  // Where standard output goes, and the screen a child's error output is shown on afterwards.
  using TextSink = std::function<void(std::string_view cp437)>;

  DosServices(Memory& memory, DosFiles& files, Host& host, Clock& clock, Front& front, TextSink standardOutput,
              TextSink screen);

  void Service(Registers& r);

  // The figures of service 36h: a FAT disk of at most 2 GB with 512-byte sectors.
  struct DiskFigures {
    uint16_t sectorsPerCluster = 0, freeClusters = 0, bytesPerSector = 512, totalClusters = 0;
  };
  std::optional<DiskFigures> DiskFree(uint8_t drive) const;  // 0 = the current drive, 1 = A:
  uint8_t SelectDrive(uint8_t drive);                       // 0 = A:; the number of drive letters
  uint8_t DayOfWeek(CalendarDate date) const;               // 0 = Sunday
  // Starts the program (the command interpreter when the name is empty) and waits for it; 0 or
  // the DOS code of a start that failed.
  uint16_t RunProgram(const std::string& name, const std::string& tail);
  uint8_t ChildExitCode() const { return childExitCode_; }

 private:
  Memory& memory_;
  DosFiles& files_;
  Host& host_;
  Clock& clock_;
  Front& front_;
  TextSink standardOutput_, screen_;
  uint8_t childExitCode_ = 0;
};

}  // namespace pc
