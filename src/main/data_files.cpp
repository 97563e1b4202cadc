/*
 * Names the data files of each set and picks the name under which a copy of one is kept.
 */
#include "main/data_files.h"

#include <optional>

#include "pc/pc.h"

namespace dobrana {

DataFileNames DataFilesOf(DataFileSet set) {
  if (set == DataFileSet::Protected) return {"ADRESSEN.DAT", "LISTEN.DAT", "JEAR.DAT"};
  return {"ADRESSE.DAT", "LISTE.DAT", ""};
}

// A name without a dot is kept whole, as rfind then returns npos.
std::string WithExtension(std::string_view name, std::string_view extension) {
  return std::string(name.substr(0, name.rfind('.'))).append(extension);
}

std::string CopyNameFor(pc::DosFiles& files, std::string_view dataFile, std::string_view bytes) {
  std::string candidate = WithExtension(dataFile, ".DEF");
  // Pass 1 tries .DEF, pass 2 .D01 and pass 100 .D99, the last.
  for (int number = 1;; ++number) {
    const std::optional<uint64_t> size = files.Size(candidate);
    if (!size || (*size == bytes.size() && files.Read(candidate) == bytes)) return candidate;
    if (number > 99) pc::RuntimeError(pc::kAccessDenied, "write", files.NameForMessages(candidate));
    candidate = WithExtension(dataFile, (number < 10 ? ".D0" : ".D") + std::to_string(number));
  }
}

}  // namespace dobrana
