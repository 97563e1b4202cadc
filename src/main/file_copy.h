// The two file operations the whole system shares: whether a file is there, and a copy of one.
#pragma once

#include <string_view>

#include "pc/dos_files.h"

namespace dobrana {

// True when the file is found and longer than 0 bytes: an empty file counts as missing.
bool FileExists(pc::DosFiles& files, std::string_view dosPath);

// Copies the whole source over the destination, as DosFiles replaces a file: written to a new file
// beside the destination, flushed and renamed over it, so a destination is always whole: the old
// one or the new one. A destination that is a link stays one, and the file it leads to is replaced.
// False when the copy cannot be written (a missing or write-protected drive, a full disk, a link
// that leads nowhere); the old destination is then untouched. The source is only read; a failure to read it
// ends the program with its run-time error.
bool CopyFile(pc::DosFiles& files, std::string_view source, std::string_view destination);

}  // namespace dobrana
