// The printer ports LPT1..LPT4 on the host's printer sinks, and the BIOS printer service
// (interrupt 17h) on them. Service decodes the registers; Print and Status answer with the BIOS
// status bits.
//
// Beside the BIOS's services 00h (print AL), 01h (initialise) and 02h (status), this PC's printer
// BIOS has service 80h, a block of bytes in one call, for programs that send a lot (the bands of a
// letterhead): DX = port, DS:SI = the bytes, CX = their count. It prints them as as many calls of
// service 00h would, stopping at the first byte the printer does not take, and answers with the
// carry clear, AH = the status after the last byte tried (for no bytes, the status of service 02h)
// and CX = the bytes taken. A BIOS without the service leaves the registers as they were, the
// carry as the caller set it.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pc/host.h"
#include "pc/pc.h"
#include "pc/printer_jobs.h"

namespace pc {

class PrinterPorts {
 public:
  PrinterPorts(const std::vector<PrinterPort>& ports, Memory& memory, Host& host, Clock& clock);
  ~PrinterPorts() { EndAllJobs(); }
  PrinterPorts(const PrinterPorts&) = delete;
  PrinterPorts& operator=(const PrinterPorts&) = delete;

  void Service(Registers& r);
  uint8_t Print(size_t port, uint8_t byte) { return Print(port, std::string_view(reinterpret_cast<const char*>(&byte), 1)); }
  // Every byte or none: the status is that of the first byte, and all that follow are taken alike.
  uint8_t Print(size_t port, std::string_view bytes);
  uint8_t Status(size_t port);
  // A job ends, and its last bytes are written, when the program waits for input (a job that the
  // program is finishing is left to it) and at the end. A PDF port's job ends only when the
  // program ends it (or at the end): a wait in the middle of a printout must not cut its file in two.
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
  // The next job's title, for a PDF port's file name; it holds until that job ends.
  void SetTitle(size_t port, std::string_view title);
  // The path of the file a PDF port's last job became; empty when it did not become one.
  const std::string& LastFile(size_t port) const;
  // Bytes a port with an empty destination has received.
  const std::string& Capture(size_t port) const;
  std::string TakeCapture(size_t port);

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
    bool pdf = false;
    std::string title;     // of the next or the open job
    std::string openFile;  // the file of the open job of a PDF port
    std::string lastFile;  // the file of its last job, when it was made
  };
  void PrintBlock(Registers& r);  // service 80h
  bool Open(Job& job);
  bool WritePending(Job& job);
  bool End(Job& job);  // false when the sink reports bytes that did not arrive

  Memory& memory_;
  Host& host_;
  Clock& clock_;
  std::vector<Job> jobs_;
  std::string block_;  // the bytes of a block being printed
};

// The jobs of the ports as the machine hands them out; the file names below the working directory.
class PortJobs final : public PrinterJobs {
 public:
  PortJobs(PrinterPorts& ports, Host& host) : ports_(ports), host_(host) {}
  bool End(int port) override { return port < 0 || ports_.EndJob(size_t(port)); }
  bool Finishing(int port) override { return port >= 0 && ports_.Finishing(size_t(port)); }
  void Abandon(int port) override {
    if (port >= 0) ports_.Abandon(size_t(port));
  }
  void SetTitle(int port, std::string_view title) override {
    if (port >= 0) ports_.SetTitle(size_t(port), title);
  }
  std::string LastFile(int port) const override;
  const std::string& Capture(int port) const override { return ports_.Capture(port < 0 ? size_t(-1) : size_t(port)); }
  std::string TakeCapture(int port) override { return port < 0 ? std::string() : ports_.TakeCapture(size_t(port)); }

 private:
  PrinterPorts& ports_;
  Host& host_;
};

}  // namespace pc
