/*
 * Decides whether a stay may stand in its flat. Arrival and departure become day keys that are
 * compared with each other first and then with the flat's other stays. The first conflict found
 * opens a message window and ends the check, so true means that the user has already been told.
 * The list is only read, and the caller does the storing or dropping of the record.
 */
#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "reservations/reservation_list.h"
#include "toolkit/dialogs.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

namespace reservations {
namespace {

using Lines = std::initializer_list<std::string_view>;

// Counts bytes, which equal screen columns here because the texts use one byte per character.
size_t LongestLength(Lines lines) {
  size_t longest = 0;
  for (std::string_view line : lines) longest = std::max(longest, line.size());
  return longest;
}

// The refusal's lines in the window, one a row from `firstRow` on; a beep, a key, closed again.
void Refuse(toolkit::Toolkit& tk, toolkit::DialogPlace place, uint8_t firstRow, Lines lines) {
  toolkit::Dialog dialog;
  dialog.place = place;
  uint8_t row = firstRow;
  for (std::string_view line : lines) dialog.lines.push_back(toolkit::DialogLine::Inside(row++, std::string(line)));
  dialog.beep = true;
  toolkit::ShowMessage(tk, dialog);
}

void RefuseDepartureBeforeArrival(toolkit::Toolkit& tk) {
  Refuse(tk, {4, 7}, 5, {"Die G\x84ste k\x94nnen nicht vor", "Ihrer Anreise abreisen !"});
}

void RefuseOverlap(toolkit::Toolkit& tk) {
  // The first literal is split after \x81 because the "be" that follows are hex digits too and
  // would be read as part of the escape.
  Lines lines = {"Der angegebene Zeitraum \x81" "berschneidet", "sich mit dem Aufenthalt andere G\x84ste",
                 "in diesem Appartement.", "Die Belegung ist daher nicht m\x94glich !"};
  // The right edge follows from the text: the longest line has 38 characters, so the frame runs
  // from column 29 to 68 and leaves columns 30 to 67 inside.
  Refuse(tk, {9, 14, 0, 29, uint8_t(30 + LongestLength(lines))}, 10, lines);
}

// A departure on the day of the other's arrival is a change-over day, no overlap.
bool StaysOverlap(int32_t arrival, int32_t departure, int32_t otherArrival, int32_t otherDeparture) {
  // Both comparisons are strict: keys 10 to 15 against 15 to 20 give 15 < 15, so no overlap, while
  // 10 to 16 against 15 to 20 overlap.
  return otherArrival < departure && arrival < otherDeparture;
}

bool Refused(toolkit::Toolkit& tk, const ReservationList& list, const ReservationRecord& record,
             const ReservationRecord* changing, uint16_t baseYear) {
  int32_t arrival = toolkit::DayKey(record.arrival, baseYear);
  int32_t departure = toolkit::DayKey(record.departure, baseYear);
  // Equal keys are refused as well, so a stay lasts at least one night.
  if (departure <= arrival) {
    RefuseDepartureBeforeArrival(tk);
    return true;
  }
  int flat = FlatNumber(record);
  for (ReservationRecord* other = FirstInFlat(list, flat); other; other = NextInFlat(*other, flat)) {
    // A stay being changed is still in the list with its old dates and would collide with itself.
    // For a new stay `changing` is null and matches no entry.
    if (other == changing) continue;
    if (StaysOverlap(arrival, departure, toolkit::DayKey(other->arrival, baseYear),
                     toolkit::DayKey(other->departure, baseYear))) {
      RefuseOverlap(tk);
      return true;
    }
  }
  return false;
}

}  // namespace

bool StayConflicts(toolkit::Toolkit& tk, const ReservationList& list, const ReservationRecord& record,
                   const ReservationRecord* changing, uint16_t baseYear) {
  uint8_t attribute = toolkit::GetAttribute(tk);
  bool refused = Refused(tk, list, record, changing, baseYear);
  toolkit::SetAttribute(tk, attribute);
  return refused;
}

}  // namespace reservations
