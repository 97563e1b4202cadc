// The DRUCKEN program on the emulated PC.
#pragma once

#include <string>
#include <vector>

#include "pc/pc.h"

namespace drucken {

// Prints the file the parameters name (file, lines per page, left margin, optional printer port;
// the program name not included). Returns at the normal end, exit code 0; every other end leaves
// through pc::ProgramExit with the error's or the warning's number.
void Drucken(pc::Machine& machine, const std::vector<std::string>& parameters);

}  // namespace drucken
