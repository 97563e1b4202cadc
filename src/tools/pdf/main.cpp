#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "formats/program_info.h"

#include "tools/pdf/command.h"

int main(int argc, char** argv) {
  // Its --help is its own, with the commands.
  if (formats::AnsweredHelpOrVersion(argc, argv, "dobrana-pdf", "")) return 0;
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return pdf::RunPdf(arguments, STDIN_FILENO, STDOUT_FILENO, std::cerr);
}
