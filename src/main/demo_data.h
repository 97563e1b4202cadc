// The demonstration house: a data directory that DOBRANA can be started in right away.
#pragma once

#include <cstdint>
#include <string>

#include "pc/files.h"

namespace dobrana {

inline constexpr const char* kDemoCodeword = "demo";

// Writes the configuration, the addresses and the stays of both data-file sets into the current
// directory of `files`; false (and nothing written) when it already holds any of these files, so
// real data is never touched.
bool WriteDemoData(pc::DosFiles& files, uint16_t currentYear);

}  // namespace dobrana
