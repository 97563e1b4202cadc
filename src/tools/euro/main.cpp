#include <iostream>
#include <string>
#include <vector>

#include "formats/program_info.h"
#include "tools/euro/euro.h"

int main(int argc, char** argv) {
  // Its --help is its own, with the exit codes.
  if (formats::AnsweredHelpOrVersion(argc, argv, "dobrana-euro", "")) return 0;
  std::vector<std::string> arguments(argv + 1, argv + argc);
  euro::PosixDisk disk;
  return euro::RunEuro(arguments, std::cin, std::cout, std::cerr, disk);
}
