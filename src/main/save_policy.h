// The one way DOBRANA saves its data files: a save that fails leaves the old file whole and is
// offered again until the user gives up; the reservation list is written inside a critical
// section, so a run that stops in the middle leaves the crash marker for the next start.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "main/state.h"
#include "pc/pc.h"
#include "toolkit/toolkit.h"

namespace dobrana {

// Writes the reservation list to the file of the data-file set as a critical section (marked in
// the configuration file of `settings`).
void SaveReservationList(toolkit::Toolkit& tk, const ProgramSettings& settings, DataFiles& data);
// The same without the marker, for a caller whose critical section includes the save. A failed save
// is offered again until the user gives up; a request to end while asking is handed back.
std::optional<pc::EndRequested> SaveReservationsAsking(toolkit::Toolkit& tk, DataFiles& data);

// The window of a failed save: the file (DOS name), what was not saved (its first line) and what
// giving up with Esc means.
struct SaveWindowText {
  std::string_view file;
  std::string_view what;
  std::string_view givingUp;
};
struct SaveOutcome {
  bool saved = false;
  std::optional<pc::EndRequested> request;  // a request to end while the window asked
};
// Runs `save` (0 or the DOS code it failed with, the old file left whole) until it succeeds or the
// user gives up in the window.
SaveOutcome SaveAsking(toolkit::Toolkit& tk, const SaveWindowText& text, const std::function<int()>& save);

}  // namespace dobrana
