// dobrana-vorlage: letter templates and the printer configuration as text and back.
#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string>

namespace vorlage {

inline constexpr int kExitDone = 0;
inline constexpr int kExitRefused = 1;  // input refused, or a file that cannot be read or written
inline constexpr int kExitUsage = 2;

// Runs the command line after the program name; the output file is replaced only when the whole
// text was accepted and written.
int RunVorlage(std::span<const std::string> arguments, std::ostream& out, std::ostream& error);
// The same with the answers to absender's questions read from `in`.
int RunVorlage(std::span<const std::string> arguments, std::istream& in, std::ostream& out, std::ostream& error);

}  // namespace vorlage
