#include "main/data_files.h"

namespace dobrana {

DataFileNames DataFilesOf(DataFileSet set) {
  if (set == DataFileSet::Protected) return {"ADRESSEN.DAT", "LISTEN.DAT", "JEAR.DAT"};
  return {"ADRESSE.DAT", "LISTE.DAT", ""};
}

}  // namespace dobrana
