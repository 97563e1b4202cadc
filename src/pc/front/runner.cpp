#include "pc/front/runner.h"

#include <signal.h>
#include <unistd.h>

#include <exception>
#include <memory>

#include "house/house_lock.h"
#include "pc/clock.h"
#include "pc/cp437.h"
#include "pc/front/stream.h"
#include "pc/front/terminal.h"

namespace pc {

namespace {

// The terminal on standard input and output, or nothing, with the reason in `whyNot`.
std::unique_ptr<TerminalFront> TakeTerminal(std::string& whyNot) {
  if (!::isatty(STDOUT_FILENO)) {
    whyNot = "standard output is not a terminal";
  } else if (!::isatty(STDIN_FILENO)) {
    whyNot = "standard input is not a terminal";
  } else {
    try {
      return std::make_unique<TerminalFront>(STDIN_FILENO, STDOUT_FILENO);
    } catch (const std::exception& error) {
      whyNot = error.what();  // a terminal terminfo does not know is no usable display
    }
  }
  return nullptr;
}

struct Ending {
  int code = 0;
  int signal = 0;  // the signal that asked the program to end
};

Ending Run(const ProgramOptions& options, const std::function<void(Machine&)>& body) {
  PosixHost host;  // with it go the run's screen copies
  HardwareProfile profile;
  try {
    profile = options.profile       ? *options.profile
              : options.makeProfile ? options.makeProfile(host)
                                    : HardwareProfile::FromHost(host);
  } catch (const ProgramExit& exit) {
    // A setting that cannot be read: said before anything starts, and nothing else is done.
    WriteCp437Text(STDOUT_FILENO, exit.message);
    return {exit.code};
  }
  if (options.houseProgram != nullptr) {
    if (const std::string refusal = host.LockHouse(host.WorkingDirectory(), options.houseProgram); !refusal.empty()) {
      (void)!::write(STDOUT_FILENO, refusal.data(), refusal.size());
      return {house::kExitHouseInUse};
    }
  }
  RealClock clock;
  std::string noTerminal;
  std::unique_ptr<TerminalFront> terminal = TakeTerminal(noTerminal);
  std::unique_ptr<StreamFront> stream;
  if (!terminal) {
    if (options.needsTerminal) profile.displays.clear();
    else noTerminal.clear();  // nothing to say: the program runs without one
    stream = std::make_unique<StreamFront>(STDIN_FILENO);
  }
  Front& front = terminal ? static_cast<Front&>(*terminal) : static_cast<Front&>(*stream);

  Ending ending;
  std::string output;
  {
    Machine machine(profile, front, clock, host);
    try {
      body(machine);
    } catch (const ProgramExit& exit) {
      ending.code = exit.code;
      output = machine.TakeStandardOutput() + exit.message;
    } catch (const EndRequested& end) {
      ending = {128 + end.signal, end.signal};  // as a shell reports a program a signal ended
      output = machine.TakeStandardOutput();
    } catch (const std::exception& error) {
      ending.code = 1;
      output = machine.TakeStandardOutput() + "Internal error: " + Utf8ToCp437(error.what()) + "\r\n";
    } catch (...) {
      ending.code = 1;
      output = machine.TakeStandardOutput() + "Internal error: unknown exception\r\n";
    }
    if (ending.code == 0 && output.empty()) output = machine.TakeStandardOutput();
  }
  terminal.reset();  // the terminal as it was; from here on the output is written only here
  WriteCp437Text(STDOUT_FILENO, output);
  if (!noTerminal.empty()) {
    // The toolkit has said that there is no usable display; this says why.
    const std::string line = "No usable terminal: " + noTerminal + "\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
  }
  return ending;
}

}  // namespace

int RunProgram(const ProgramOptions& options, const std::function<void(Machine&)>& body) {
  const Ending ending = Run(options, body);
  if (ending.signal != 0) {
    // Everything is in order: now the end that signal gives by default, for whoever waits for us.
    ::signal(ending.signal, SIG_DFL);
    ::raise(ending.signal);
  }
  return ending.code;
}

}  // namespace pc
