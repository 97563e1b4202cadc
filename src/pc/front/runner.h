// The one way every program starts: the PC of this host, the terminal as its screen, the end
// of the program however it comes, and the terminal put back before the output is written.
#pragma once

#include <functional>
#include <optional>

#include "pc/pc.h"

namespace pc {

struct ProgramOptions {
  // DOBRANA and INSTALL draw on the terminal: without one (standard input or output not a
  // terminal) their PC has no usable display, and the toolkit ends them with its message and
  // exit code 255. DRUCKEN (false) keeps its display; without a terminal it draws nothing and
  // reads the answers to its questions from standard input, where the end of the input answers
  // every question with Esc.
  bool needsTerminal = true;
  std::optional<HardwareProfile> profile;  // HardwareProfile::FromHost() when not given
  // A program that sees this host differently (the installer's drives) builds its profile here.
  std::function<HardwareProfile(Host&)> makeProfile;
  // A program that writes the house of the current directory (DOBRANA) takes its lock under this
  // name before the terminal is taken: a refused start says so on the terminal as it is and ends
  // with house::kExitHouseInUse.
  const char* houseProgram = nullptr;
};

// Runs `body` on the PC. ProgramExit gives the exit code (its message is written after the
// program's standard output); any other exception writes "Internal error: ..." and gives 1.
// Standard output reaches the real one as UTF-8 with Linux line ends, after the terminal is
// restored.
int RunProgram(const ProgramOptions& options, const std::function<void(Machine&)>& body);

}  // namespace pc
