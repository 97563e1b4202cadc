#include "main/save_policy.h"

#include <algorithm>
#include <string>

#include "main/configuration.h"
#include "pc/cp437.h"
#include "pc/dos_files.h"
#include "toolkit/dialogs.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

namespace dobrana {
namespace {

using namespace toolkit;

// A save that failed (a full disk, a stick pulled out): the old file is still whole, so the user
// may free space and try again, or leave the data unsaved on purpose. Return retries, Esc gives up.
bool AskToRetrySave(Toolkit& tk, int code, const SaveWindowText& text) {
  const std::string name = pc::Utf8ToCp437(tk.machine.files().NameForMessages(text.file));
  const std::string lines[] = {
      std::string(text.what),
      "Fehler " + std::to_string(code) + " beim Schreiben von",
      name.size() > 60 ? "..." + name.substr(name.size() - 57) : name,
      "Die Datei ist unver\x84ndert. Schaffen Sie z.B. Platz auf dem",
      "Datentr\x84ger und versuchen Sie es noch einmal.",
      "",
      "<< RETURN >>  noch einmal speichern",
      "<< ESC >>     " + std::string(text.givingUp),
  };
  size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  Dialog dialog;
  dialog.place = {7, 17, 0, 7, uint8_t(8 + 1 + longest)};
  dialog.frame = {2, ColourTable[kWhite], ColourTable[kRed]};
  dialog.colour = kWhite;
  dialog.background = kRed;
  uint8_t row = 8;
  for (const std::string& line : lines) dialog.lines.push_back(DialogLine::Inside(row++, line, -1, 1));
  Beep(tk);
  return AskChoice(tk, dialog, kCursorStays, 0, "\r\x1B") == key::kEnter;
}

}  // namespace

SaveOutcome SaveAsking(Toolkit& tk, const SaveWindowText& text, const std::function<int()>& save) {
  while (int code = save()) {
    try {
      if (!AskToRetrySave(tk, code, text)) return {};
    } catch (const pc::EndRequested& end) {
      // Nobody is there to answer; the old file is whole, and the marker says so.
      return {false, end};
    }
  }
  return {true, std::nullopt};
}

std::optional<pc::EndRequested> SaveReservationsAsking(Toolkit& tk, DataFiles& data) {
  pc::DosFiles& files = tk.machine.files();
  const SaveWindowText text{data.files.reservationFile, "Die Reservierungsdaten konnten nicht gespeichert werden !",
                            "nicht speichern (\x8Enderungen gehen verloren)"};
  return SaveAsking(tk, text, [&] {
           return reservations::TrySaveReservations(files, data.reservations, data.files.reservationFile);
         }).request;
}

void SaveReservationList(Toolkit& tk, const ProgramSettings& settings, DataFiles& data) {
  std::optional<pc::EndRequested> request;
  RunCriticalSection(tk.machine.files(), settings.configurationPath,
                     [&] { request = SaveReservationsAsking(tk, data); });
  if (request) throw *request;
}

}  // namespace dobrana
