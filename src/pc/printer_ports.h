// The printer ports LPT1..LPT4 on the host's printer sinks, and the BIOS printer service
// (interrupt 17h) on them. Service decodes the registers; Print and Status answer with the BIOS
// status bits.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "pc/host.h"
#include "pc/pc.h"

namespace pc {

class PrinterPorts {
 public:
  PrinterPorts(const std::vector<PrinterPort>& ports, Host& host, Clock& clock);
  ~PrinterPorts() { EndAllJobs(); }
  PrinterPorts(const PrinterPorts&) = delete;
  PrinterPorts& operator=(const PrinterPorts&) = delete;

  void Service(Registers& r);
  uint8_t Print(size_t port, uint8_t byte);
  uint8_t Status(size_t port);
  // A job ends, and its last bytes are written, when the program waits for input (a job that the
  // program is finishing is left to it) and at the end.
  void EndJobs();
  void EndAllJobs();
  // Ends the port's job now; false when its bytes did not all reach the destination (also those of
  // a job ended at a wait for input since).
  bool EndJob(size_t port);
  // Writes the job's last bytes and closes the destination's input; true while a print command
  // has still to end.
  bool Finishing(size_t port);
  // Gives the job up: a command that still runs is stopped when the job ends.
  void Abandon(size_t port);
  // Bytes a port with an empty destination has received.
  const std::string& Capture(size_t port) const;

 private:
  // A port's host side: the open sink of its job, or the bytes kept in memory.
  struct Job {
    std::string destination;
    bool present = true;
    std::unique_ptr<PrinterSink> sink;
    bool failed = false;  // the command or a write failed: not ready until the program next waits
    bool finishing = false;  // the program is waiting for the command to end
    bool lost = false;       // a job ended at a wait for input did not reach the destination
    std::string pending;  // bytes not written yet
    std::chrono::milliseconds pendingSince{0};  // clock time of the oldest of them
    std::string capture;
  };
  bool Open(Job& job);
  bool WritePending(Job& job);
  bool End(Job& job);  // false when the sink reports bytes that did not arrive

  Host& host_;
  Clock& clock_;
  std::vector<Job> jobs_;
};

}  // namespace pc
