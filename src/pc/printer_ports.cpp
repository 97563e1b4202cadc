// The printer service (interrupt 17h) on the host's printer sinks.
//
// A job's bytes are kept and written in large pieces, not one system call per byte: at a status
// poll once a piece is full or has waited as long as the screen does between two presents, when
// the program waits for input, and at the end. A reader of the file or the pipe therefore sees
// every byte before the program next waits for the user, as with a byte at a time, and a job that
// cannot be written is reported not ready at the next poll.
#include <cstdio>
#include <iterator>
#include <utility>

#include "pc/machine_state.h"
#include "pc/printer_ports.h"

namespace pc {
namespace {

// BIOS printer status bits.
constexpr uint8_t kTimeOut = 0x01, kIoError = 0x08, kSelected = 0x10, kNotBusy = 0x80;
constexpr uint8_t kReady = kNotBusy | kSelected;
constexpr uint8_t kCannotOpen = kIoError;          // busy, not selected, error
constexpr uint8_t kWriteFailed = kTimeOut | kIoError;

constexpr size_t kPieceBytes = 64 * 1024;
constexpr std::chrono::milliseconds kLongestWait{50};

}  // namespace

std::string FoldPrintoutTitle(std::string_view cp437Title) {
  // Code page 437's letters with accents, from 0x80 on, as ASCII.
  static constexpr std::string_view kFolded[] = {
      "C", "ue", "e", "a", "ae", "a", "a", "c", "e", "e", "e", "i", "i", "i", "Ae", "A", "E", "ae", "AE",
      "o", "oe", "o", "u", "u", "y", "Oe", "Ue", "", "", "", "", "f", "a", "i", "o", "u", "n", "N"};
  constexpr size_t kLongest = 30;
  std::string folded;
  bool gap = false;
  auto append = [&](std::string_view part) {
    if (gap && !folded.empty()) folded += '_';
    gap = false;
    folded += part;
  };
  for (char c : cp437Title) {
    const uint8_t byte = uint8_t(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') {
      append(std::string_view(&c, 1));
    } else if (byte >= 0x80 && byte - 0x80u < std::size(kFolded) && !kFolded[byte - 0x80].empty()) {
      append(kFolded[byte - 0x80]);
    } else if (byte == 0xE1) {
      append("ss");
    } else {
      gap = true;
    }
  }
  if (folded.size() > kLongest) folded.resize(kLongest);
  while (!folded.empty() && (folded.back() == '_' || folded.back() == '-')) folded.pop_back();
  return folded.empty() ? "Ausdruck" : folded;
}

std::string PrintoutFileName(int year, int month, int day, int hour, int minute, std::string_view foldedTitle,
                             int n) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d_%02d%02d_", year, month, day, hour, minute);
  return stamp + std::string(foldedTitle) + (n > 1 ? "-" + std::to_string(n) : "") + ".pdf";
}

PrinterPorts::PrinterPorts(const std::vector<PrinterPort>& ports, Memory& memory, Host& host, Clock& clock)
    : memory_(memory), host_(host), clock_(clock) {
  for (size_t i = 0; i < ports.size() && i < 4; ++i) {  // LPT1 .. LPT4
    Job job;
    job.destination = ports[i].destination;
    job.present = ports[i].present;
    job.pdf = ports[i].pdf;
    jobs_.push_back(std::move(job));
  }
}

bool PrinterPorts::End(Job& job) {
  const bool opened = job.sink != nullptr;
  bool reached = !job.sink || job.sink->Close() == 0;
  job.sink.reset();
  if (job.pdf && opened) job.lastFile = reached ? job.openFile : "";
  job.openFile.clear();
  job.title.clear();
  return reached;
}

// Opens the sink when there is none; false when the destination cannot be opened.
bool PrinterPorts::Open(Job& job) {
  if (job.sink) return true;
  int error = 0;
  if (job.pdf) {
    job.lastFile.clear();
    job.sink = host_.OpenPdfPrinter(job.destination, FoldPrintoutTitle(job.title), job.openFile, error);
  } else {
    job.sink = host_.OpenPrinter(job.destination, error);
  }
  return job.sink != nullptr;
}

// A write that fails (the destination refuses the bytes or takes none for a while) ends the job,
// and the port stays not ready until the user has answered: started again at once, it would look
// ready for the rest of the readiness wait and the lines would go on without anybody being told.
bool PrinterPorts::WritePending(Job& job) {
  if (job.pending.empty()) return true;
  bool written = job.sink && job.sink->Write(job.pending) == 0;
  job.pending.clear();
  if (!written) {
    End(job);
    job.failed = true;
  }
  return written;
}

bool PrinterPorts::EndJob(size_t port) {
  if (port >= jobs_.size()) return true;
  Job& job = jobs_[port];
  bool written = WritePending(job);
  job.finishing = false;
  return End(job) && written && !std::exchange(job.lost, false);
}

bool PrinterPorts::Finishing(size_t port) {
  if (port >= jobs_.size()) return false;
  Job& job = jobs_[port];
  if (!WritePending(job)) job.lost = true;
  job.finishing = job.sink && !job.sink->Finish();
  return job.finishing;
}

void PrinterPorts::Abandon(size_t port) {
  if (port < jobs_.size() && jobs_[port].sink) jobs_[port].sink->Abandon();
}

// The outcome of a job ended here is kept for the program's own end of its printout: a wait for a
// key in the middle of a printout (a notice to put the sheet back) must not lose it.
void PrinterPorts::EndJobs() {
  for (size_t port = 0; port < jobs_.size(); ++port) {
    Job& job = jobs_[port];
    if (job.finishing) continue;
    if (!job.pdf && !EndJob(port)) job.lost = true;
    job.failed = false;  // the next poll tries the command again
  }
}

void PrinterPorts::EndAllJobs() {
  for (size_t port = 0; port < jobs_.size(); ++port) EndJob(port);
}

void PrinterPorts::Service(Registers& r) {
  if (r.dx >= jobs_.size() || !jobs_[r.dx].present) return;  // no port: the BIOS returns at once
  switch (r.ah()) {
    case 0x00: r.set_ah(Print(r.dx, r.al())); break;
    case 0x01:
    case 0x02: r.set_ah(Status(r.dx)); break;
    case 0x80: PrintBlock(r); break;
    default: break;
  }
}

void PrinterPorts::PrintBlock(Registers& r) {
  // Bytes that lie in one piece in memory are taken from there, the others gathered first.
  const FarPtr at{r.ds, r.si};
  std::string_view block;
  if (at.offset + r.cx <= 0x10000 && at.Linear() + r.cx <= Memory::kSize) {
    block = {reinterpret_cast<const char*>(memory_.Linear(at.Linear())), r.cx};
  } else {
    block_.resize(r.cx);
    memory_.Read(at, block_.data(), block_.size());
    block = block_;
  }
  uint8_t status = block.empty() ? Status(r.dx) : Print(r.dx, block);
  // Print takes every byte or none, so the count taken is all or nothing.
  if ((status & 0x39) != kSelected) r.cx = 0;
  r.set_ah(status);
  r.set_carry(false);
}

uint8_t PrinterPorts::Print(size_t port, std::string_view bytes) {
  Job& job = jobs_.at(port);
  if (job.destination.empty()) {
    job.capture.append(bytes);
    return kReady;
  }
  if (job.failed || !Open(job)) return kWriteFailed;
  if (job.pending.empty()) {
    job.pendingSince = clock_.Now();
    // Room for a whole piece at once: the bytes are not moved again while it fills.
    if (job.pending.capacity() < kPieceBytes) job.pending.reserve(kPieceBytes);
  }
  job.pending.append(bytes);
  return kReady;
}

uint8_t PrinterPorts::Status(size_t port) {
  Job& job = jobs_.at(port);
  if (job.destination.empty()) return kReady;
  // A PDF port's file is made by the job's first byte, not by a poll for readiness.
  if (job.pdf && !job.sink) return job.failed ? kCannotOpen : kReady;
  bool due = !job.pending.empty() &&
             (job.pending.size() >= kPieceBytes || clock_.Now() - job.pendingSince >= kLongestWait);
  if (due && !WritePending(job)) return kWriteFailed;
  // A command that ended while the job was open takes no more bytes. A failing one stays not
  // ready until the program next waits for a key (the user's answer to the not-ready message),
  // as a failed write does.
  bool failed = false;
  if (job.sink && job.sink->Ended(failed)) {
    bool lost = !job.pending.empty();  // bytes the command did not live to take
    job.pending.clear();
    End(job);
    job.failed = failed;
    if (lost) return kWriteFailed;
  }
  return job.failed || !Open(job) ? kCannotOpen : kReady;
}

void PrinterPorts::SetTitle(size_t port, std::string_view title) {
  if (port < jobs_.size()) jobs_[port].title = title;
}

const std::string& PrinterPorts::LastFile(size_t port) const {
  static const std::string kNone;
  return port < jobs_.size() ? jobs_[port].lastFile : kNone;
}

const std::string& PrinterPorts::Capture(size_t port) const {
  static const std::string kNone;
  return port < jobs_.size() ? jobs_[port].capture : kNone;
}

std::string PrinterPorts::TakeCapture(size_t port) {
  if (port >= jobs_.size()) return {};
  std::string bytes = jobs_[port].capture;
  jobs_[port].capture.clear();  // its room stays for the next bytes
  return bytes;
}

std::string PortJobs::LastFile(int port) const {
  if (port < 0) return "";
  std::string file = ports_.LastFile(size_t(port));
  const std::string directory = host_.WorkingDirectory();
  if (!file.empty() && directory != "/" && file.rfind(directory + "/", 0) == 0) file.erase(0, directory.size() + 1);
  return file;
}

PrinterJobs& Machine::printerJobs() { return state_->printerJobs; }
const PrinterJobs& Machine::printerJobs() const { return state_->printerJobs; }

}  // namespace pc
