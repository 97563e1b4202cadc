#include <iostream>
#include <string>
#include <vector>

#include "tools/vorlage/vorlage.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return vorlage::RunVorlage(arguments, std::cout, std::cerr);
}
