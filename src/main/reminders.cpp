#include "main/reminders.h"

#include <optional>
#include <string>

#include "desk/letter_output.h"
#include "main/configuration.h"
#include "main/save_policy.h"
#include "main/year_end.h"
#include "toolkit/dates.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

namespace dobrana {
namespace {

using namespace toolkit;
using reservations::ReservationRecord;

enum class Due { Arrival, Departure };

bool IsYes(uint8_t answer) { return answer == 'j' || answer == 'J'; }

// The question page: "... sollten am <date> ankommen/abreisen." and the j/n answer, echoed.
uint8_t AskAbout(Toolkit& tk, const ReservationRecord& stay, Due due) {
  ClearInColour(tk, kWhite);
  const bool arrival = due == Due::Arrival;
  WriteAt(tk, 1, 1, stay.surname + "s sollten am " + FormatDate(arrival ? stay.arrival : stay.departure, 4) +
                        (arrival ? " ankommen." : " abreisen."));
  WriteAt(tk, 1, 2, "Sind Sie (j/n) ?");
  GotoXY(tk, 18, 2);
  const uint8_t answer = ReadAllowedKey(tk, Characters("jJnN"));
  WriteAt(tk, 18, 2, std::string(1, char(answer)));
  return answer;
}

void ChangeDateNotice(Toolkit& tk, Due due) {
  WriteAt(tk, 1, 4, due == Due::Arrival ? "Bitte \x84ndern Sie das Anreise-Datum dieser G\x84ste !"
                                        : "Bitte \x84ndern Sie das Abreise-Datum dieser G\x84ste !");
  Beep(tk);
  WaitForKey(tk);
}

void OfferMissingInvoice(const LetterParts& parts, ReservationRecord& stay) {
  if (stay.invoiceDate.day != 0) return;
  Toolkit& tk = parts.tk;
  WriteAt(tk, 1, 4, "F\x81r diese G\x84ste wurde noch keine Rechnung gedruckt !");
  WriteAt(tk, 1, 5, "Soll dies jetzt noch nachgeholt werden (j/n) ?");
  GotoXY(tk, 48, 5);
  if (!IsYes(ReadAllowedKey(tk, Characters("jJnN")))) return;
  // Appends to an invoice export begun in this run and marks it begun.
  letters::LetterDesk desk = LetterDeskOf(parts);
  letters::ProduceLetter(desk, stay, letters::kInvoice);
}

// Asks about the departure of a due stay; true when it was confirmed (the invoice is offered then).
bool DepartureConfirmed(const LetterParts& parts, ReservationRecord& stay) {
  if (!IsYes(AskAbout(parts.tk, stay, Due::Departure))) {
    ChangeDateNotice(parts.tk, Due::Departure);
    return false;
  }
  OfferMissingInvoice(parts, stay);
  return true;
}

bool DepartureDue(const Session& session, const ReservationRecord& stay) {
  return DayKey(stay.departure, session.currentYear) <= session.todayKey;
}

bool Leave(const LetterParts& parts, const ReservationRecord& stay) {
  return LeaveAfterDeparture(parts.tk, parts.session, parts.settings, parts.data, stay);
}

}  // namespace

void ArrivalReminder(Toolkit& tk, const Session& session, DataFiles& data) {
  for (ReservationRecord& stay : data.reservations) {
    if (DayKey(stay.arrival, session.currentYear) > session.todayKey || stay.arrived != formats::kNotArrived) continue;
    const uint8_t answer = AskAbout(tk, stay, Due::Arrival);
    stay.arrived = IsYes(answer) ? 'j' : formats::kNotArrived;
    if (!IsYes(answer)) ChangeDateNotice(tk, Due::Arrival);
  }
}

void DepartureReminder(const LetterParts& parts) {
  reservations::ReservationList& list = parts.data.reservations;
  if (list.empty()) return;
  ReservationRecord* current = list.head.get();
  while (ReservationRecord* following = current->next.owned.get()) {
    if (!(DepartureDue(parts.session, *following) && DepartureConfirmed(parts, *following) && Leave(parts, *following)))
      current = following;  // else `current` stays: its new successor comes next
  }
  ReservationRecord& head = *list.head;
  if (DepartureDue(parts.session, head) && DepartureConfirmed(parts, head)) Leave(parts, head);
}

bool LeaveAfterDeparture(Toolkit& tk, const Session& session, const ProgramSettings& settings, DataFiles& data,
                         const ReservationRecord& stay) {
  if (session.dataFileSet != DataFileSet::Protected) {
    reservations::UnlinkRecord(data.reservations, stay);
    return true;
  }
  pc::DosFiles& files = tk.machine.files();
  const std::string& yearEndFile = data.files.yearEndFile;
  const SaveWindowText text{yearEndFile, "Die Daten der Jahresendabrechnung konnten nicht gespeichert werden !",
                            "nicht speichern (Abreise beim n\x84" "chsten Start erfragen)"};
  SaveOutcome booked;
  std::optional<pc::EndRequested> request;
  RunCriticalSection(files, settings.configurationPath, [&] {
    // On the disk before the stay leaves, whole or not at all, and only what the file does not hold
    // yet: a run stopped after an earlier append asks again, and the stay is still counted once.
    booked = SaveAsking(tk, text, [&] {
      const std::string held = files.ReadIfPresent(yearEndFile).value_or(std::string());
      const std::string bytes = YearEndBytesToAppend(held, stay);
      if (bytes.empty()) return 0;
      // A piece of a record left by a cut-back that failed as well is not followed.
      const size_t whole = held.size() - held.size() % formats::kYearEndRecordSize;
      if (whole != held.size()) return files.TryReplace(yearEndFile, held.substr(0, whole) + bytes);
      return files.TryAppend(yearEndFile, bytes);
    });
    if (!booked.saved) return;  // the stay stays in the list and is asked about at the next start
    reservations::UnlinkRecord(data.reservations, stay);
    request = SaveReservationsAsking(tk, data);
  });
  if (booked.saved) data.yearEndFilePresent = true;
  if (booked.request) throw *booked.request;
  if (request) throw *request;
  return booked.saved;
}

}  // namespace dobrana
