#include <iostream>
#include <string>
#include <vector>

#include "formats/program_info.h"
#include "tools/rechnungen/rechnungen.h"

int main(int argc, char** argv) {
  // Its --help is its own, with the exit codes.
  if (formats::AnsweredHelpOrVersion(argc, argv, "dobrana-rechnungen", "")) return 0;
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return rechnungen::RunRechnungen(arguments, std::cout, std::cerr);
}
