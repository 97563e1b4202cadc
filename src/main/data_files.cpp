#include "main/data_files.h"

#include "pc/files.h"

namespace dobrana {

DataFileNames DataFilesOf(DataFileSet set, std::string_view workingDirectory) {
  if (set == DataFileSet::Protected)
    return {pc::ResolveFileName("ADRESSEN.DAT", workingDirectory), pc::ResolveFileName("LISTEN.DAT", workingDirectory),
            pc::ResolveFileName("JEAR.DAT", workingDirectory)};
  return {pc::ResolveFileName("ADRESSE.DAT", workingDirectory), pc::ResolveFileName("LISTE.DAT", workingDirectory),
          ""};
}

}  // namespace dobrana
