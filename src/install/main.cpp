// INSTALL: interactive, no arguments; it installs from the diskette it belongs to.
#include "formats/program_info.h"
#include "install/install.h"
#include "pc/front/runner.h"

// Hands the runner two callbacks, one for the drive layout and one for the dialogue, after help
// and version requests are answered.
constexpr const char* kUsage =
    "Aufruf: dobrana-install   (auf der Diskette: INSTALL.EXE)\n"
    "  Installiert von der eigenen Diskette (INSTALL.EXE: deren Ordner; installiert:\n"
    "  <prefix>/share/dobrana/diskette), aus jedem Verzeichnis; fragt nach Laufwerk und\n"
    "  Verzeichnis (C: ist das Home-Verzeichnis), kopiert die Programme und schreibt die\n"
    "  erste DOBRANA.KNF.\n"
    "Usage: dobrana-install   (on the diskette: INSTALL.EXE)\n"
    "  Installs from its own diskette (INSTALL.EXE: its folder; installed:\n"
    "  <prefix>/share/dobrana/diskette), from any directory; asks for the drive and\n"
    "  directory (C: is the home directory), copies the programs and writes the first\n"
    "  DOBRANA.KNF.\n";

int main(int argc, char** argv) {
  if (formats::AnsweredHelpOrVersion(argc, argv, "dobrana-install", kUsage)) return 0;
  pc::ProgramOptions options;
  // Install takes the machine's current drive as its source and refuses it as target, so it relies
  // on this profile making the diskette current.
  options.makeProfile = install::InstallerProfile;
  // Install returns nothing; an early end passes through here as pc::ProgramExit, e.g. code 101
  // when EDITOR.EXE (index 1) is missing and the user answers N.
  return pc::RunProgram(options, [](pc::Machine& machine) { install::Install(machine); });
}
