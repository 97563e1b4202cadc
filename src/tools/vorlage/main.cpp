#include <iostream>
#include <string>
#include <vector>

#include "formats/program_info.h"

#include "tools/vorlage/vorlage.h"

int main(int argc, char** argv) {
  // Its --help is its own, with the commands.
  if (formats::AnsweredHelpOrVersion(argc, argv, "dobrana-vorlage", "")) return 0;
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return vorlage::RunVorlage(arguments, std::cout, std::cerr);
}
