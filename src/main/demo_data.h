// The demonstration house: a data directory that DOBRANA can be started in right away.
#pragma once

#include <cstdint>
#include <string>

namespace dobrana {

inline constexpr const char* kDemoCodeword = "demo";

// Writes the demo files into `directory`; false (and nothing written) when it already holds a
// configuration, so a real data directory is never overwritten.
bool WriteDemoData(const std::string& directory, uint16_t currentYear);

}  // namespace dobrana
