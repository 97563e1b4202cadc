// DRUCKEN "Datei" "Zeilen/Seite" "linker Rand" ["Drucker Port"]
#include <string>
#include <vector>

#include "drucken/program.h"
#include "pc/front/runner.h"

int main(int argc, char** argv) {
  const std::vector<std::string> parameters(argv + 1, argv + argc);
  pc::ProgramOptions options;
  // DRUCKEN runs in scripts and pipes too: it keeps its display without a terminal.
  options.needsTerminal = false;
  return pc::RunProgram(options, [&parameters](pc::Machine& machine) { drucken::Drucken(machine, parameters); });
}
