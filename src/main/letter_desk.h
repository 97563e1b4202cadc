// How this run produces letters: the desk of the dispatcher and the reservation table's plug points,
// made of the parts of the run's state that a letter reads and changes.
#pragma once

#include "desk/letter_output.h"
#include "main/state.h"
#include "toolkit/toolkit.h"

namespace dobrana {

// The parts a letter needs: the day (session), the print mode, deposit and currency (settings),
// the address file (data files), the letterhead's memory and driver, the export flags and the
// table's plugs (letter services). References to the run's parts, which outlive every desk.
struct LetterParts {
  toolkit::Toolkit& tk;
  const Session& session;
  const ProgramSettings& settings;
  DataFiles& data;
  LetterServices& services;
};

// The letters of a stay as this run produces them: its print mode, deposit, currency and date,
// the export-started flags (exportedLetters) and the printer with the letterhead. For every way a
// letter is produced: `letters::ProduceLetter(desk, stay, letters::kInvoice)` for the invoice at
// departure, for instance.
letters::LetterDesk LetterDeskOf(const LetterParts& parts);
// The letters' parts of the reservation table: "B" and the question after a changed row.
void PlugInLetters(const LetterParts& parts);

}  // namespace dobrana
