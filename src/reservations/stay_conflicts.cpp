#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "reservations/reservation_list.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

namespace reservations {
namespace {

using Lines = std::initializer_list<std::string_view>;

size_t LongestLength(Lines lines) {
  size_t longest = 0;
  for (std::string_view line : lines) longest = std::max(longest, line.size());
  return longest;
}

// Writes the lines into the window just opened, one a row, beeps, waits for a key and closes the
// window again.
void TellInWindow(toolkit::Toolkit& tk, uint8_t column, uint8_t firstRow, Lines lines) {
  using namespace toolkit;
  UseColour(tk, kLightRed);
  UseBackgroundColour(tk, kBlue);
  uint8_t row = firstRow;
  for (std::string_view line : lines) WriteAt(tk, column, row++, line);
  Beep(tk);
  WaitForKey(tk);
  CloseWindow(tk);
}

void RefuseDepartureBeforeArrival(toolkit::Toolkit& tk) {
  using namespace toolkit;
  Lines lines = {"Die G\x84ste k\x94nnen nicht vor", "Ihrer Anreise abreisen !"};
  uint8_t column = OpenCentredWindow(tk, uint8_t(LongestLength(lines)), 4, 7, 2, ColourTable[kLightRed],
                                     ColourTable[kBlue], GetPage(tk));
  TellInWindow(tk, column, 5, lines);
}

void RefuseOverlap(toolkit::Toolkit& tk) {
  using namespace toolkit;
  Lines lines = {"Der angegebene Zeitraum \x81" "berschneidet", "sich mit dem Aufenthalt andere G\x84ste",
                 "in diesem Appartement.", "Die Belegung ist daher nicht m\x94glich !"};
  OpenWindow(tk, 29, 9, uint8_t(30 + LongestLength(lines)), 14, 2, ColourTable[kLightRed], ColourTable[kBlue],
             GetPage(tk));
  TellInWindow(tk, 30, 10, lines);
}

// A departure on the day of the other's arrival is a change-over day, no overlap.
bool StaysOverlap(int32_t arrival, int32_t departure, int32_t otherArrival, int32_t otherDeparture) {
  return otherArrival < departure && arrival < otherDeparture;
}

bool Refused(toolkit::Toolkit& tk, const ReservationList& list, const ReservationRecord& record,
             const ReservationRecord* changing, uint16_t baseYear) {
  int32_t arrival = toolkit::DayKey(record.arrival, baseYear);
  int32_t departure = toolkit::DayKey(record.departure, baseYear);
  if (departure <= arrival) {
    RefuseDepartureBeforeArrival(tk);
    return true;
  }
  int flat = FlatNumber(record);
  for (ReservationRecord* other = FirstInFlat(list, flat); other; other = NextInFlat(*other, flat)) {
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
