// DOBRANA: the program for the owner of the holiday flats. No command line; it works on the data
// files of the current directory.
#include "formats/program_info.h"
#include "main/dobrana.h"
#include "pc/front/runner.h"

constexpr const char* kUsage =
    "Aufruf: dobrana\n"
    "  Die Hausverwaltung für Ferienwohnungen; arbeitet mit DOBRANA.KNF und den Datendateien\n"
    "  des aktuellen Verzeichnisses (einrichten mit dobrana-install). Weitere Argumente werden\n"
    "  nicht beachtet.\n"
    "Usage: dobrana\n"
    "  The management of a house of holiday flats; works on DOBRANA.KNF and the data files of the\n"
    "  current directory (set up with dobrana-install). Other arguments are ignored.\n";

int main(int argc, char** argv) {
  if (formats::AnsweredHelpOrVersion(argc, argv, "dobrana", kUsage)) return 0;
  pc::ProgramOptions options;
  options.houseProgram = "DOBRANA";
  return pc::RunProgram(options, [](pc::Machine& machine) { dobrana::RunDobrana(machine); });
}
