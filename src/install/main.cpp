// INSTALL: interactive, no arguments; started in the folder of the installation diskette.
#include "formats/program_info.h"
#include "install/install.h"
#include "pc/front/runner.h"

constexpr const char* kUsage =
    "Aufruf: dobrana-install   (auf der Diskette: INSTALL.EXE)\n"
    "  Im Verzeichnis der Installationsdiskette starten (build/dist/ oder <prefix>/share/dobrana/diskette);\n"
    "  fragt nach Laufwerk und Verzeichnis (C: ist das Home-Verzeichnis), kopiert die Programme\n"
    "  und schreibt die erste DOBRANA.KNF.\n"
    "Usage: dobrana-install   (on the diskette: INSTALL.EXE)\n"
    "  Start it in the folder of the installation diskette; it asks for the drive and directory\n"
    "  (C: is the home directory), copies the programs and writes the first DOBRANA.KNF.\n";

int main(int argc, char** argv) {
  if (formats::AnsweredHelpOrVersion(argc, argv, "dobrana-install", kUsage)) return 0;
  pc::ProgramOptions options;
  options.makeProfile = install::InstallerProfile;
  return pc::RunProgram(options, [](pc::Machine& machine) { install::Install(machine); });
}
