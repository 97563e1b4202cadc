/*
 * Hands the command line, the current time and the terminal test to RunKalender, which writes to
 * the standard streams, and returns its result as the exit code.
 */
#include <unistd.h>

#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "formats/program_info.h"
#include "tools/kalender/command.h"

int main(int argc, char** argv) {
  // Its --help is its own, with the commands.
  if (formats::AnsweredHelpOrVersion(argc, argv, "dobrana-kalender", "")) return 0;
  std::ios::sync_with_stdio(false);
  // Leaves out argv[0], the name of the program.
  std::vector<std::string> arguments(argv + 1, argv + argc);
  kalender::Environment environment;
  environment.now = std::time(nullptr);
  environment.outputIsTerminal = ::isatty(STDOUT_FILENO) != 0;
  int code = kalender::RunKalender(arguments, std::cout, std::cerr, environment);
  std::cout.flush();
  return code;
}
