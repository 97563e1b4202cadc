// dobrana-euro: converts a house that keeps its amounts in DM to euro, all or nothing.
#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string>

#include "tools/euro/disk.h"

namespace euro {

inline constexpr int kExitDone = 0;         // converted, or an interrupted conversion finished
inline constexpr int kExitFailed = 1;       // a file could not be read or written; the house is whole
inline constexpr int kExitUsage = 2;        // wrong command line
inline constexpr int kExitAlreadyEuro = 3;  // the house keeps its amounts in euro already
inline constexpr int kExitNoHouse = 4;      // no DOBRANA.KNF of a house in the directory
inline constexpr int kExitDeclined = 5;     // the owner did not say yes
inline constexpr int kExitCheckFirst = 6;   // a damaged data file or an aborted DOBRANA run: nothing done
// A running DOBRANA (or another writer) holds the house: house::kExitHouseInUse, 75.

// The names it writes beside the data files.
inline constexpr const char* kJournalName = "EURO.JNL";
inline constexpr const char* kMarkedConfigurationName = "DOBRANA.UMS";

// Runs the command line after the program name. `in` answers the question.
int RunEuro(std::span<const std::string> arguments, std::istream& in, std::ostream& out, std::ostream& error,
            Disk& disk);

}  // namespace euro
