// The demonstration house: a data directory that DOBRANA can be started in right away.
#pragma once

#include <cstdint>
#include <string>

#include "pc/dos_files.h"

namespace dobrana {

inline constexpr const char* kDemoCodeword = "demo";

// Writes the configuration, the addresses and the stays of both data-file sets into the current
// directory of `files`; false (and nothing written) when it already holds any of these files, so
// real data is never touched. The stays lie in the current year while today (month, day) is
// before the first of them, else in the next year: a demo opened later in the year would
// otherwise greet the user with a reminder for every guest.
bool WriteDemoData(pc::DosFiles& files, uint16_t currentYear, uint8_t month = 1, uint8_t day = 1);

}  // namespace dobrana
