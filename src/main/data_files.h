// The two sets of data files, chosen by the codeword typed at the start.
#pragma once

#include <string>
#include <string_view>

#include "pc/dos_files.h"

namespace dobrana {

enum class DataFileSet { Protected, Public };

// DOS names in the current directory.
struct DataFileNames {
  std::string addressFile;
  std::string reservationFile;
  std::string yearEndFile;  // empty in the public set: it has none
};

DataFileNames DataFilesOf(DataFileSet set);

// The name with its extension (".RES") in place of the one it has.
std::string WithExtension(std::string_view name, std::string_view extension);

// Where a damaged or refused data file is kept beside it before anything rewrites it: NAME.DEF,
// or NAME.D01 ... NAME.D99 while earlier copies with other bytes hold the names before, so that
// no copy is ever overwritten; a copy of the same bytes already there is used again. With every
// name taken the program ends with run-time error 5 on the last one, the data file untouched.
std::string CopyNameFor(pc::DosFiles& files, std::string_view dataFile, std::string_view bytes);

// Exact and case-sensitive; an empty configured codeword is matched by an empty input.
inline bool CodewordMatches(std::string_view typed, std::string_view configured) { return typed == configured; }

}  // namespace dobrana
