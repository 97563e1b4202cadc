#include "pc/front/runner.h"

#include <unistd.h>

#include <exception>
#include <memory>

#include "pc/clock.h"
#include "pc/cp437.h"
#include "pc/front/stream.h"
#include "pc/front/terminal.h"

namespace pc {

int RunProgram(const ProgramOptions& options, const std::function<void(Machine&)>& body) {
  PosixHost host;
  HardwareProfile profile;
  try {
    profile = options.profile       ? *options.profile
              : options.makeProfile ? options.makeProfile(host)
                                    : HardwareProfile::FromHost(host);
  } catch (const ProgramExit& exit) {
    // A setting that cannot be read: said before anything starts, and nothing else is done.
    WriteCp437Text(STDOUT_FILENO, exit.message);
    return exit.code;
  }
  RealClock clock;
  std::unique_ptr<TerminalFront> terminal;
  std::unique_ptr<StreamFront> stream;
  if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) {
    try {
      terminal = std::make_unique<TerminalFront>(STDIN_FILENO, STDOUT_FILENO);
    } catch (const std::exception&) {
      terminal.reset();  // a terminal terminfo does not know is no usable display
    }
  }
  if (!terminal) {
    if (options.needsTerminal) profile.displays.clear();
    stream = std::make_unique<StreamFront>(STDIN_FILENO);
  }
  Front& front = terminal ? static_cast<Front&>(*terminal) : static_cast<Front&>(*stream);

  int code = 0;
  std::string output;
  {
    Machine machine(profile, front, clock, host);
    try {
      body(machine);
    } catch (const ProgramExit& exit) {
      code = exit.code;
      output = machine.TakeStandardOutput() + exit.message;
    } catch (const EndRequested& end) {
      code = 128 + end.signal;  // as a shell reports a program a signal ended
      output = machine.TakeStandardOutput();
    } catch (const std::exception& error) {
      code = 1;
      output = machine.TakeStandardOutput() + "Internal error: " + Utf8ToCp437(error.what()) + "\r\n";
    } catch (...) {
      code = 1;
      output = machine.TakeStandardOutput() + "Internal error: unknown exception\r\n";
    }
    if (code == 0 && output.empty()) output = machine.TakeStandardOutput();
  }
  terminal.reset();  // the terminal as it was; from here on the output is written only here
  WriteCp437Text(STDOUT_FILENO, output);
  return code;
}

}  // namespace pc
