// The printer service (interrupt 17h) on the host's printer sinks.
//
// A job's bytes are kept and written in large pieces, not one system call per byte: at a status
// poll once a piece is full or has waited as long as the screen does between two presents, when
// the program waits for input, and at the end. A reader of the file or the pipe therefore sees
// every byte before the program next waits for the user, as with a byte at a time, and a job that
// cannot be written is reported not ready at the next poll.
#include "pc/machine_state.h"

namespace pc {
namespace {

// BIOS printer status bits.
constexpr uint8_t kTimeOut = 0x01, kIoError = 0x08, kSelected = 0x10, kNotBusy = 0x80;
constexpr uint8_t kReady = kNotBusy | kSelected;
constexpr uint8_t kCannotOpen = kIoError;          // busy, not selected, error
constexpr uint8_t kWriteFailed = kTimeOut | kIoError;

constexpr size_t kPieceBytes = 64 * 1024;
constexpr std::chrono::milliseconds kLongestWait{50};

void EndJob(PrinterJob& job) {
  if (job.sink) job.sink->Close();
  job.sink.reset();
}

// Opens the sink when there is none; false when the destination cannot be opened.
bool OpenJob(Host& host, PrinterJob& job) {
  if (job.sink) return true;
  int error = 0;
  job.sink = host.OpenPrinter(job.destination, error);
  return job.sink != nullptr;
}

}  // namespace

bool Machine::State::WritePending(PrinterJob& job) {
  if (job.pending.empty()) return true;
  bool written = job.sink && job.sink->Write(job.pending) == 0;
  job.pending.clear();
  if (!written) EndJob(job);
  return written;
}

void Machine::State::InitialisePrinters() {
  for (const PrinterPort& port : profile.printers) {
    PrinterJob job;
    job.destination = port.destination;
    printers.push_back(std::move(job));
  }
}

void Machine::State::EndPrinterJobs() {
  for (PrinterJob& job : printers) {
    WritePending(job);
    EndJob(job);
    job.failed = false;  // the next poll tries the command again
  }
}

void Machine::State::Printer(Registers& r) {
  if (r.dx >= printers.size() || !profile.printers[r.dx].present) return;  // no port: the BIOS returns at once
  PrinterJob& job = printers[r.dx];
  if (job.destination.empty()) {
    if (r.ah() == 0x00) job.capture.push_back(char(r.al()));
    if (r.ah() <= 0x02) r.set_ah(kReady);
    return;
  }
  switch (r.ah()) {
    case 0x00:
      if (job.failed || !OpenJob(host, job)) {
        r.set_ah(kWriteFailed);
        break;
      }
      if (job.pending.empty()) job.pendingSince = clock.Now();
      job.pending.push_back(char(r.al()));
      r.set_ah(kReady);
      break;
    case 0x01:
    case 0x02: {
      bool due = job.pending.size() >= kPieceBytes || clock.Now() - job.pendingSince >= kLongestWait;
      if (due && !WritePending(job)) {
        r.set_ah(kWriteFailed);
        break;
      }
      // A command that ended while the job was open takes no more bytes. A failing one stays not
      // ready until the program next waits for a key (the user's answer to the not-ready
      // message): started again at once, it would look ready for the rest of the readiness wait,
      // and every line would go to a command that fails without anybody being told.
      bool failed = false;
      if (job.sink && job.sink->Ended(failed)) {
        bool lost = !job.pending.empty();  // bytes the command did not live to take
        job.pending.clear();
        EndJob(job);
        job.failed = failed;
        if (lost) {
          r.set_ah(kWriteFailed);
          break;
        }
      }
      r.set_ah(job.failed || !OpenJob(host, job) ? kCannotOpen : kReady);
      break;
    }
    default: break;
  }
}

const std::string& Machine::PrinterCapture(int port) const {
  static const std::string kNone;
  if (port < 0 || size_t(port) >= state_->printers.size()) return kNone;
  return state_->printers[size_t(port)].capture;
}

}  // namespace pc
