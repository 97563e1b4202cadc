// What every program of the system answers to --help and --version, before it looks at any other
// argument: a short usage in German and English, and the version of the system. Kept here, in the
// lowest layer, because the programs on the PC and the host tools share it.
#pragma once

#include <cstdio>
#include <string_view>

namespace formats {

inline constexpr std::string_view kSystemVersion = "1.0";

// True when the only argument was --help or --version and its answer has been written to
// standard output: the program then ends with exit code 0. Without a usage, --help is left to
// the program (a tool that explains its commands itself).
inline bool AnsweredHelpOrVersion(int argc, char** argv, std::string_view program, std::string_view usage) {
  if (argc != 2) return false;
  const std::string_view argument = argv[1];
  if (argument == "--help" && !usage.empty()) {
    std::fwrite(usage.data(), 1, usage.size(), stdout);
  } else if (argument == "--version") {
    std::printf("%.*s (Dobrana) %.*s\n", int(program.size()), program.data(), int(kSystemVersion.size()),
                kSystemVersion.data());
  } else {
    return false;
  }
  return true;
}

}  // namespace formats
