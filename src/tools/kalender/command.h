// The command line of dobrana-kalender: export, import and plan.
#pragma once

#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include "tools/kalender/house.h"

namespace kalender {

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitConflict = 1;  // import: a conflict, or a booking for the owner to decide
inline constexpr int kExitUsage = 2;
inline constexpr int kExitFailed = 3;  // a file could not be read or written, or the calendar is refused
// And house::kExitHouseInUse (75) when another program writes the house.

struct Environment {
  std::time_t now = 0;
  FileOps* files = nullptr;       // SystemFileOps() when none
  bool outputIsTerminal = false;  // a PDF is not written to a terminal
};

int RunKalender(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                const Environment& environment);

}  // namespace kalender
