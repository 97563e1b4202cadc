// Which letters of a stay are produced, and how: printed through the printer layer, exported for
// the word processor, or both, as the print mode says. Every way in (the letters menu, "B" in the
// reservation table, the question after a changed row, the invoice at departure) ends in
// PrintOrExportLetter, which keeps on the stay the date on which each letter was first produced.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "addresses/address_file.h"
#include "pc/failure.h"
#include "printing/letterhead.h"
#include "printing/print_letter.h"
#include "reservations/reservation_record.h"
#include "toolkit/dates.h"
#include "toolkit/toolkit.h"

namespace letters {

enum LetterKind : uint8_t { kReservationLetter = 1, kConfirmation = 2, kInvoice = 3 };
inline constexpr std::array<LetterKind, 3> kLetterKinds = {kReservationLetter, kConfirmation, kInvoice};

// "Reservierung", "Reservierungs-Bestätigung", "Rechnung", as the dialogs name the letters.
std::string_view LetterName(LetterKind kind);
// The template and word processor document stem: "RESERV", "RESBEST", "RECHNUNG".
std::string_view TemplateStem(LetterKind kind);
// The stay's date of that letter; day 0 while it was never produced.
toolkit::DateRecord& LetterDate(reservations::ReservationRecord& stay, LetterKind kind);

// The print-mode bits of the configuration.
inline constexpr uint8_t kPrintInternally = 0x01;
inline constexpr uint8_t kExportForWordProcessor = 0x02;

// Per letter kind (index kind - 1): an export file of that kind was written since the word
// processor was last started with the documents; the next export of the kind is appended.
using ExportStartedFlags = std::array<bool, 3>;

// What producing letters needs of the run. The main program makes it (LetterDeskOf in
// main/dobrana.h) for the letters menu, the reservation table and the departure reminder.
struct LetterDesk {
  toolkit::Toolkit& tk;
  addresses::AddressFile& addressFile;
  toolkit::DateRecord today;
  uint8_t printMode = kPrintInternally;  // kPrintInternally | kExportForWordProcessor
  uint16_t downPayment = 0;              // the configured deposit, in the stored currency
  std::string currencyText = "DM";
  ExportStartedFlags& exportStarted;
  // The letter on the printer with its letterhead (kindIndex 0..2): not done when it was aborted,
  // or the failure that ended it.
  std::function<printing::Printout(std::string_view stem, const reservations::ReservationRecord&, int kindIndex,
                                 const printing::LetterExtras&)>
      print;
  // Told of a failure that ends the letter (the export's file cannot be written, its customer or
  // DRUCKER.KNF cannot be read, the printout's template, letterhead or driver failed); the program
  // gives pc::EndWith. Without one the letter is left unproduced.
  pc::FailureHandler onFailure;
};

// The desk's printer: the letter with its letterhead through the printing layer.
std::function<printing::Printout(std::string_view stem, const reservations::ReservationRecord&, int kindIndex,
                                 const printing::LetterExtras&)>
PaperPrinter(printing::GraphicsPrinter printer, addresses::AddressFile& addressFile);

// The invoice's number for the stay: the one the house's invoice journal gave it before, or the
// next of the invoice date's year, appended to the journal and flushed before it is returned (so a
// number the guest sees is never given again). None when the journal cannot be read or written.
std::optional<std::string> InvoiceNumberFor(LetterDesk& desk, const reservations::ReservationRecord& stay);

// One letter: exported when the print mode has bit 1 ("access denied" message when its file
// cannot be opened), printed when it has bit 0 ("Ausdruck abgebrochen !" when aborted). The letter
// date is set to today by whichever succeeds first and is never overwritten. `append` adds the
// export to the kind's file instead of beginning it anew. True when an export line was written.
bool PrintOrExportLetter(LetterDesk& desk, reservations::ReservationRecord& stay, LetterKind kind, bool append);

// The same, appending to the kind's export file when it was started, and marking it started when
// the export was written: what every caller wants (the invoice at departure too).
void ProduceLetter(LetterDesk& desk, reservations::ReservationRecord& stay, LetterKind kind);

// The letters answered "j" (index kind - 1), each after the already-printed question when its date
// is set.
void ProduceChosenLetters(LetterDesk& desk, const std::array<bool, 3>& chosen, reservations::ReservationRecord& stay);

// Asks j/n for each letter kind and produces the chosen ones; Esc ends without producing anything.
// `withHotspots`: the "j" and "n" of the question are mouse hotspots (from the letters menu).
void ChooseLetters(LetterDesk& desk, reservations::ReservationRecord& stay, bool withHotspots = false);

// After a stay was entered or changed in the reservation table (the caller checks the changed flag
// and the setting): highlights the row at `screenRow`, asks whether letters are due, on "j" runs
// ChooseLetters, and paints the row as it was.
void AskForLetters(LetterDesk& desk, reservations::ReservationRecord& stay, uint8_t screenRow);

}  // namespace letters
