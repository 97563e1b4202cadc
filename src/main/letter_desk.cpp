// How this run produces letters: the desk of the dispatcher and the table's plug points.
#include "main/letter_desk.h"

#include "main/configuration.h"
#include "settings/printer_settings.h"

namespace dobrana {

letters::LetterDesk LetterDeskOf(const LetterParts& parts) {
  letters::LetterDesk desk{
      parts.tk,
      *parts.data.addressFile,
      parts.session.today,
      uint8_t(parts.settings.configuration.flags & flag::kPrintModes),
      parts.settings.configuration.depositAmount,
      parts.settings.currencyText,
      parts.services.exportedLetters,
      letters::PaperPrinter(printing::GraphicsPrinter{parts.tk, parts.services.xms, parts.services.drivers},
                            *parts.data.addressFile),
      pc::EndWith};  // a failure of a letter ends the run (RunDobrana saves the list first)
  // An export needs the flats' telephones as much as a printout needs the printer: the defaults
  // are there before the first letter either way.
  if (std::optional<pc::Failure> failure = settings::EnsurePrinterSettings(parts.tk.machine.files()))
    desk.onFailure(*failure);
  return desk;
}

void PlugInLetters(const LetterParts& parts) {
  parts.services.tablePlugs.chooseLetters = [parts](toolkit::Toolkit&, reservations::ReservationRecord& stay) {
    letters::LetterDesk desk = LetterDeskOf(parts);
    letters::ChooseLetters(desk, stay);
  };
  parts.services.tablePlugs.askForLetters = [parts](toolkit::Toolkit&, reservations::ReservationRecord& stay,
                                                    uint8_t screenRow) {
    letters::LetterDesk desk = LetterDeskOf(parts);
    letters::AskForLetters(desk, stay, screenRow);
  };
}

}  // namespace dobrana
