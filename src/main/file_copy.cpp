#include "main/file_copy.h"

#include <string>

namespace dobrana {

bool FileExists(pc::DosFiles& files, std::string_view dosPath) { return files.Exists(dosPath); }

bool CopyFile(pc::DosFiles& files, std::string_view source, std::string_view destination) {
  // The whole file in one piece: no block loop that could stall for want of a buffer.
  const std::string bytes = files.Read(source);
  return files.TryReplace(destination, bytes) == 0;
}

}  // namespace dobrana
