#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "tools/pdf/command.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return pdf::RunPdf(arguments, STDIN_FILENO, STDOUT_FILENO, std::cerr);
}
