// How this run produces letters: the desk of the dispatcher and the table's plug points.
#include "main/dobrana.h"
#include "settings/printer_settings.h"

namespace dobrana {

letters::LetterDesk LetterDeskOf(Dobrana& d) {
  // An export needs the flats' telephones as much as a printout needs the printer: the defaults
  // are there before the first letter either way.
  settings::EnsurePrinterSettings(d.machine.files());
  return letters::LetterDesk{
      d.tk,
      *d.addressFile,
      d.today,
      uint8_t(d.configuration.flags & flag::kPrintModes),
      d.configuration.depositAmount,
      d.currencyText,
      d.exportedLetters,
      letters::PaperPrinter(printing::GraphicsPrinter{d.tk, d.xms, d.drivers}, *d.addressFile)};
}

void PlugInLetters(Dobrana& d) {
  d.tablePlugs.chooseLetters = [&d](toolkit::Toolkit&, reservations::ReservationRecord& stay) {
    letters::LetterDesk desk = LetterDeskOf(d);
    letters::ChooseLetters(desk, stay);
  };
  d.tablePlugs.askForLetters = [&d](toolkit::Toolkit&, reservations::ReservationRecord& stay, uint8_t screenRow) {
    letters::LetterDesk desk = LetterDeskOf(d);
    letters::AskForLetters(desk, stay, screenRow);
  };
}

}  // namespace dobrana
