// DRUCKEN "Datei" "Zeilen/Seite" "linker Rand" ["Drucker Port"]
#include <string>
#include <vector>

#include "drucken/program.h"
#include "formats/program_info.h"
#include "pc/front/runner.h"

constexpr const char* kUsage =
    "Aufruf: drucken DATEI ZEILEN-PRO-SEITE LINKER-RAND [DRUCKER-PORT]\n"
    "  Druckt eine Textdatei auf LPT1 (oder den Port 1 bis 4); ein Seitenvorschub nur an den\n"
    "  Seitenumbruch-Zeichen der Datei, Leerzeilen füllen die Seite erst dort auf.\n"
    "Usage: drucken FILE LINES-PER-PAGE LEFT-MARGIN [PRINTER-PORT]\n"
    "  Prints a text file to LPT1 (or port 1 to 4); pages are filled only at the file's\n"
    "  page-break marks.\n";

int main(int argc, char** argv) {
  if (formats::AnsweredHelpOrVersion(argc, argv, "drucken", kUsage)) return 0;
  const std::vector<std::string> parameters(argv + 1, argv + argc);
  pc::ProgramOptions options;
  // DRUCKEN runs in scripts and pipes too: it keeps its display without a terminal.
  options.needsTerminal = false;
  return pc::RunProgram(options, [&parameters](pc::Machine& machine) { drucken::Drucken(machine, parameters); });
}
