// How this run produces letters: the desk of the dispatcher and the table's plug points.
#include "main/dobrana.h"
#include "printing/print_letter.h"

namespace dobrana {

letters::LetterDesk LetterDeskOf(Dobrana& d) {
  // An export needs the flats' telephones as much as a printout needs the printer: the defaults
  // are there before the first letter either way.
  printing::EnsurePrinterConfiguration(d.machine.files());
  return letters::LetterDesk{
      d.tk,
      *d.addressFile,
      d.today,
      uint8_t(d.configuration.flags & flag::kPrintModes),
      d.configuration.depositAmount,
      d.currencyText,
      d.exportedLetters,
      [&d](std::string_view stem, const reservations::ReservationRecord& stay, int kindIndex) {
        printing::GraphicsPrinter printer{d.tk, d.xms, d.drivers};
        return printing::PrintLetter(printer, *d.addressFile, stem, stay, kindIndex);
      }};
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
