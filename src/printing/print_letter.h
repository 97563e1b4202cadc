// A letter on the printer: the letterhead graphic of its kind, the sheet put back in when the
// printer cannot move the paper back, then the text the letters render from the template, line by
// line through the printer port with the not-ready handling.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "addresses/address_file.h"
#include "formats/printer_configuration_format.h"
#include "letters/template_letter.h"
#include "printing/letterhead.h"
#include "reservations/reservation_record.h"
#include "toolkit/toolkit.h"

namespace printing {

// What a letter shows besides its stay: the invoice's number, the deposit the house asks for, and
// the date it carries when it is not today's (an invoice printed again keeps its invoice date).
struct LetterExtras {
  std::string invoiceNumber;
  uint16_t deposit = 0;
  std::optional<formats::DateRecord> date;
};

// kindIndex 0..2: reservation letter, confirmation, invoice (the graphic position used). The
// printer settings (written with the defaults when there are none) are read once for the graphic
// and the text. Not done when the printout was aborted; a failure of DRUCKER.KNF, the letterhead
// or the text is answered, the printer's job left as it was.
Printout PrintLetter(GraphicsPrinter& g, addresses::AddressFile& addressFile, std::string_view stem,
                 const reservations::ReservationRecord& reservation, int kindIndex, const LetterExtras& extras = {});

// The text of the letter: stem + ".APT" of the current directory (blank lines without one)
// rendered for the stay, its customer, today and the active profile of `settings`, and printed.
// Done when every line was sent, not when the printer was aborted. A template that cannot be
// read, a customer the address file cannot give and a condition that cannot be evaluated are
// answered as the failure with their messages.
Printout PrintLetterText(toolkit::Toolkit& tk, addresses::AddressFile& addressFile, std::string_view stem,
                         const reservations::ReservationRecord& reservation,
                         const formats::PrinterConfiguration& settings, const LetterExtras& extras = {});

// Carries out a rendered letter from its step `from` on; the index of the step at which the
// customer is missing (the caller loads it and renders again), or the steps' size when the letter
// went through. `aborted` is set when the printer was aborted; a condition that failed sets
// `failure` (Internal Error no. 1) and stops there.
size_t PrintRenderedSteps(toolkit::Toolkit& tk, const letters::RenderedLetter& letter, size_t from, bool& aborted,
                          std::optional<pc::Failure>& failure);

// The dialog of a value formula that cannot be computed (formula number 1..28); waits for a key.
void CriticalFormulaErrorDialog(toolkit::Toolkit& tk, int formula);

}  // namespace printing
