// The two sets of data files, chosen by the codeword typed at the start.
#pragma once

#include <string>
#include <string_view>

namespace dobrana {

enum class DataFileSet { Protected, Public };

// DOS names in the current directory.
struct DataFileNames {
  std::string addressFile;
  std::string reservationFile;
  std::string yearEndFile;  // empty in the public set: it has none
};

DataFileNames DataFilesOf(DataFileSet set);

// Exact and case-sensitive; an empty configured codeword is matched by an empty input.
inline bool CodewordMatches(std::string_view typed, std::string_view configured) { return typed == configured; }

}  // namespace dobrana
