// The two sets of data files, chosen by the codeword typed at the start.
#pragma once

#include <string>
#include <string_view>

namespace dobrana {

enum class DataFileSet { Protected, Public };

// Full names: the working directory followed by the file name, found in any letter case.
struct DataFileNames {
  std::string addressFile;
  std::string reservationFile;
  std::string yearEndFile;  // empty in the public set: it has none
};

DataFileNames DataFilesOf(DataFileSet set, std::string_view workingDirectory);

// Exact and case-sensitive; an empty configured codeword is matched by an empty input.
inline bool CodewordMatches(std::string_view typed, std::string_view configured) { return typed == configured; }

}  // namespace dobrana
