// The search for free periods of chosen flats, and moving guests into another flat.
#include <array>
#include <string>

#include "reservations/reservation_screen.h"
#include "reservations/table_messages.h"
#include "toolkit/dialogs.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

namespace reservations {
namespace {

using namespace toolkit;

constexpr int kMaxFlats = 9;

// The array has one element more than there are flats, so flat numbers 1 to 9 index it directly
// and element 0 stays unused.
struct SearchMask {
  std::array<bool, kMaxFlats + 1> selected{};  // by flat number
  DateRecord after;
  DateRecord until;  // day 0: no limit
};

// Every second column, so flat 1 stands at 14 and flat 9 at 30, inside the window.
uint8_t FlatColumn(int flat) { return uint8_t(12 + 2 * flat); }

// Edits the mask in place, starting from the caller's values. Field 0 is the row of flats, 1 the
// earliest date and 2 the latest; Tab goes round them and Enter in any field finishes.
void ReadSearchMask(Toolkit& tk, SearchMask& mask, int flats) {
  OpenWindow(tk, 9, 2, 34, 4, 1, ColourTable[kWhite], ColourTable[kBlue], GetPage(tk));
  UseBackgroundColour(tk, kBlue);
  UseColour(tk, kLightGreen);
  WriteCentred(tk, 22, 3, "S U C H  M A S K E");
  OpenWindow(tk, 9, 5, 34, 12, 1, ColourTable[kWhite], ColourTable[kBlue], GetPage(tk));
  UseColour(tk, kWhite);
  WriteAt(tk, 10, 6, "F\x81r die Appartements");
  for (int flat = 1; flat <= flats; ++flat) WriteAt(tk, FlatColumn(flat), 7, std::string(1, FlatCharacter(flat)));
  WriteAt(tk, 10, 8, "Anreise nach dem");
  WriteAt(tk, 14, 9, FormatDate(mask.after, 4));
  WriteAt(tk, 10, 10, "Anreise bis zum");

  const CharacterSet flatKeys = Characters("\t\r") | CharacterRange('1', uint8_t(FlatCharacter(flats)));
  int field = 0;
  for (;;) {
    if (field == 0) {
      GotoXY(tk, 14, 7);
      for (;;) {
        uint8_t key = ReadAllowedKey(tk, flatKeys);
        if (key == key::kTab || key == key::kEnter) break;
        int flat = key - '0';
        // Each digit flips its flat and redraws it as the digit or a blank: '3' toggles flat 3 at
        // column 18.
        mask.selected[size_t(flat)] = !mask.selected[size_t(flat)];
        WriteAt(tk, FlatColumn(flat), 7, std::string(1, mask.selected[size_t(flat)] ? char(key) : ' '));
      }
    } else {
      GotoXY(tk, 14, field == 1 ? 9 : 11);
      DateRecord& date = field == 1 ? mask.after : mask.until;
      date = DateInput(tk, date);
    }
    // Looks at the key that ended the field, whichever branch read it. If it was neither Enter nor
    // Tab, the same field is edited again.
    Key last = LastKey(tk);
    if (last.character == key::kEnter) break;
    if (last.character == key::kTab) field = (field + 1) % 3;
  }
  // One call for each of the two windows opened above.
  CloseWindow(tk);
  CloseWindow(tk);
}

// The lines of the result window, scrolled when it is full.
class FreePeriodWindow {
 public:
  // Opens the window that WaitAndClose must close; Write may be called only between the two.
  explicit FreePeriodWindow(Toolkit& tk) : tk_(tk) {
    OpenWindow(tk, 10, 3, 51, 20, 1, ColourTable[kWhite], ColourTable[kBlue], GetPage(tk));
    UseBackgroundColour(tk, kBlue);
    UseColour(tk, kWhite);
    WriteAt(tk, 11, 4, "Freie Termine");
    UseColour(tk, kLightGreen);
  }

  // A free period in the flat from `start` to the arrival of `to`; open-ended without one.
  void Write(const DateRecord& start, char flat, const ReservationRecord* to) {
    if (line_ > 14) {
      WaitForKey(tk_);
      // The whole interior: the closing bracket of a day count stands in its last column.
      ScrollRegion(tk_, 11, 5, 50, 19, 1);
      --line_;
    }
    const uint8_t row = uint8_t(5 + line_);
    WriteAt(tk_, 11, row, FormatDate(start, 2));
    WriteAt(tk_, 20, row, "-");
    if (to) WriteAt(tk_, 22, row, FormatDate(to->arrival, 2));
    WriteAt(tk_, 31, row, "in Nr. " + std::string(1, flat));
    if (to) WriteAt(tk_, 41, row, "(" + NumberToText(DaysBetween(start, to->arrival), 3) + " Tage)");
    ++line_;
  }

  void WaitAndClose() {
    // Accepts only Esc, so other keys do not close the results.
    ReadAllowedKey(tk_, Characters("\x1B"));
    CloseWindow(tk_);
  }

 private:
  Toolkit& tk_;
  int line_ = 0;
};

}  // namespace

void SearchFreeDates(Toolkit& tk, const ReservationList& list, const DateRecord& today, int flats,
                     uint16_t baseYear) {
  const uint8_t attribute = GetAttribute(tk);
  SearchMask mask;
  // Flats above `flats` stay unselected, and the mask offers no key for them, so the search below
  // passes over their reservations.
  for (int flat = 1; flat <= flats; ++flat) mask.selected[size_t(flat)] = true;
  mask.after = today;
  ReadSearchMask(tk, mask, flats);

  FreePeriodWindow window(tk);
  const int32_t after = DayKey(mask.after, baseYear);
  // A latest date with day 0 means no limit; the key computed from it is then not used in any
  // comparison.
  const bool limited = mask.until.day != 0;
  const int32_t until = DayKey(mask.until, baseYear);
  // Flats that are free from the start date on.
  if (!limited || until >= after) {
    for (int flat = 1; flat <= flats; ++flat) {
      if (!mask.selected[size_t(flat)]) continue;
      const ReservationRecord* first = FirstInFlat(list, flat);
      // The first arrival must lie at least one day after the start date; an arrival on that very
      // day leaves nothing free. Without any reservation the period is open-ended.
      if (!first || DaysBetween(mask.after, first->arrival) > 0) window.Write(mask.after, FlatCharacter(flat), first);
    }
  }
  // The gaps behind the stays; a change-over day leaves none.
  for (const ReservationRecord& stay : list) {
    const int flat = FlatNumber(stay);
    // The range test must come before the array access, since the number comes from the record and
    // could lie outside the mask.
    if (flat < 1 || flat > kMaxFlats || !mask.selected[size_t(flat)]) continue;
    const int32_t departure = DayKey(stay.departure, baseYear);
    // Both limits are inclusive and apply to the day the gap begins, not to its end: a gap
    // starting on the latest date is still listed, however long it runs.
    if (departure < after || (limited && departure > until)) continue;
    const ReservationRecord* next = NextInFlat(stay, flat);
    // A departure on the 10th and an arrival on the 13th of the same month give a gap of 3 days;
    // an arrival on the 10th gives 0 and is left out.
    if (!next || DaysBetween(stay.departure, next->arrival) >= 1) window.Write(stay.departure, stay.flat, next);
  }
  window.WaitAndClose();
  SetAttribute(tk, attribute);
}

// Returns true only when the record has been given the chosen flat; on false it is unchanged.
// Guests marked as arrived are refused before any question is asked.
bool MoveGuests(Toolkit& tk, const ReservationList& list, ReservationRecord& record, int flats, uint16_t baseYear) {
  if (record.arrived == 'J' || record.arrived == 'j') {
    TellInCentredWindow(tk, 4, 10,
                        {{5, "Diese G\x84ste sind bereits angereist, sie k\x94nnen daher"},
                         {6, "nicht verlagert werden. Falls die G\x84ste in ein ande-"},
                         {7, "res Appartement umziehen, setzen Sie bitte das Abrei-"},
                         {8, "se-Datum vor und erstellen Sie einen zweiten Eintrag"},
                         {9, "f\x81r den Aufenthalt in dem anderen Appartement."}},
                        false);
    return false;
  }
  const char lastFlat = FlatCharacter(flats);
  const std::string line1 = "Umzug Kunde " + record.customerNumber + " (" + record.surname + "):";
  const std::string line2 = "Neues Appartement (1 -> " + std::string(1, lastFlat) + ") ?  ";
  Dialog question;
  question.place = {5, 8, 0, 30, uint8_t(31 + LongerLength(line1, line2))};
  question.frame = {1, ColourTable[kWhite], ColourTable[kBlue]};
  question.colour = kWhite;
  question.lines = {DialogLine::Inside(6, line1), DialogLine::Inside(7, line2)};
  std::string answers;
  // Builds one accepted answer per flat, so with four flats the string is "1234".
  for (char f = '1'; f <= lastFlat; ++f) answers += f;
  char flat = char(AskChoice(tk, question, uint8_t(31 + line2.size()), 7, answers, AnswerReading::kWithSearch));

  // The conflict test runs on a copy, so that a refused move leaves the reservation in its old
  // flat. The record itself changes only after the test has passed.
  ReservationRecord moved = record;
  moved.flat = flat;
  if (StayConflicts(tk, list, moved, nullptr, baseYear)) return false;
  record.flat = flat;
  return true;
}

}  // namespace reservations
