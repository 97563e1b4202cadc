// dobrana-drivers DIRECTORY: writes the description (.DRV) and the driver code (.OVL) of every
// graphics printer kind into the directory, as the installation diskette carries them.
#include <fstream>
#include <iostream>
#include <string>

#include "formats/printer_driver_format.h"
#include "formats/program_info.h"

constexpr const char* kUsage =
    "Aufruf: dobrana-drivers VERZEICHNIS\n"
    "  Schreibt die Druckertreiber (.DRV, .OVL) der Installationsdiskette.\n"
    "Usage: dobrana-drivers DIRECTORY\n"
    "  Writes the printer driver files (.DRV, .OVL) of the installation diskette.\n";

int main(int argc, char** argv) {
  // Help and version come before the count check, since "--help" alone also makes argc 2 and would
  // otherwise be taken for a directory.
  if (formats::AnsweredHelpOrVersion(argc, argv, "dobrana-drivers", kUsage)) return 0;
  if (argc != 2) {
    std::cerr << "usage: dobrana-drivers DIRECTORY\n";
    return 2;
  }
  const std::string directory = argv[1];
  // Both lookups below are dereferenced without a check, so a stem added here must be known to
  // StandardDriverDescription and StandardDriverModule alike.
  for (const char* stem : {"EPSON8", "EPSON24", "EPSONBJ", "HP"}) {
    const std::string files[2][2] = {
        {".DRV", formats::EncodeDriverDescription(*formats::StandardDriverDescription(stem))},
        {".OVL", formats::EncodeDriverCode(formats::EncodeDriverModule(*formats::StandardDriverModule(stem)))},
    };
    for (const auto& [extension, bytes] : files) {
      const std::string path = directory + "/" + stem + extension;
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << bytes;
      // Flushing first brings out errors still held in the buffer, and a stream that failed to
      // open fails here too. Files written in earlier rounds stay.
      if (!out.flush()) {
        std::cerr << "dobrana-drivers: cannot write " << path << "\n";
        return 1;
      }
    }
  }
  return 0;
}
