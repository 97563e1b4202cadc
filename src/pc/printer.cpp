// The printer service (interrupt 17h) on the host destinations of the printer ports.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "pc/machine_state.h"

extern char** environ;

namespace pc {
namespace {

// BIOS printer status bits.
constexpr uint8_t kTimeOut = 0x01, kIoError = 0x08, kSelected = 0x10, kNotBusy = 0x80;
constexpr uint8_t kReady = kNotBusy | kSelected;
constexpr uint8_t kCannotOpen = kIoError;          // busy, not selected, error
constexpr uint8_t kWriteFailed = kTimeOut | kIoError;

bool IsCommand(const std::string& destination) { return !destination.empty() && destination[0] == '|'; }

void EndJob(PrinterJob& job, int* exitStatus = nullptr) {
  if (job.fd >= 0) ::close(job.fd);
  job.fd = -1;
  if (job.pid > 0) {
    int status = 0;
    while (::waitpid(job.pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (exitStatus) *exitStatus = status;
  }
  job.pid = -1;
}

// Opens the destination: the file for appending, or the command with a pipe into it.
bool OpenJob(PrinterJob& job) {
  if (!IsCommand(job.destination)) {
    job.fd = ::open(job.destination.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    return job.fd >= 0;
  }
  // A command that has gone away must not kill the program; the write reports it instead.
  ::signal(SIGPIPE, SIG_IGN);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  // The command's own chatter ("request id is ...") would scribble over the screen.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  std::string command = job.destination.substr(1);
  char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), command.data(), nullptr};
  pid_t pid = -1;
  int error = ::posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(fds[0]);
  if (error != 0) {
    ::close(fds[1]);
    return false;
  }
  job.fd = fds[1];
  job.pid = pid;
  return true;
}

uint8_t Status(PrinterJob& job) {
  if (job.destination.empty()) return kReady;
  if (job.pid > 0) {
    // A command that ended while the job was open takes no more bytes. A failing one stays not
    // ready until the program next waits for a key (the user's answer to the not-ready
    // message): started again at once, it would look ready for the rest of the readiness wait,
    // and every line would go to a command that fails without anybody being told.
    int status = 0;
    pid_t ended = ::waitpid(job.pid, &status, WNOHANG);
    if (ended == job.pid) {
      job.pid = -1;
      EndJob(job);
      job.failed = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
  }
  if (job.failed) return kCannotOpen;
  if (job.fd < 0 && !OpenJob(job)) return kCannotOpen;
  return kReady;
}

uint8_t Print(PrinterJob& job, uint8_t byte) {
  if (job.destination.empty()) {
    job.capture.push_back(char(byte));
    return kReady;
  }
  if (job.failed || (job.fd < 0 && !OpenJob(job))) return kWriteFailed;
  for (;;) {
    ssize_t n = ::write(job.fd, &byte, 1);
    if (n == 1) return kReady;
    if (n < 0 && errno == EINTR) continue;
    EndJob(job);
    return kWriteFailed;
  }
}

}  // namespace

void Machine::State::InitialisePrinters() {
  for (const PrinterPort& port : profile.printers) printers.push_back(PrinterJob{port.destination, -1, -1, false, ""});
}

void Machine::State::EndPrinterJobs() {
  for (PrinterJob& job : printers) {
    if (job.fd >= 0 || job.pid > 0) EndJob(job);
    job.failed = false;  // the next poll tries the command again
  }
}

void Machine::State::Printer(Registers& r) {
  if (r.dx >= printers.size() || !profile.printers[r.dx].present) return;  // no port: the BIOS returns at once
  PrinterJob& job = printers[r.dx];
  switch (r.ah()) {
    case 0x00: r.set_ah(Print(job, r.al())); break;
    case 0x01:
    case 0x02: r.set_ah(Status(job)); break;
    default: break;
  }
}

const std::string& Machine::PrinterCapture(int port) const {
  static const std::string kNone;
  if (port < 0 || size_t(port) >= state_->printers.size()) return kNone;
  return state_->printers[size_t(port)].capture;
}

}  // namespace pc
