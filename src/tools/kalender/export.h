// The house's stays as an iCalendar file: one all-day event per stay, from the arrival to the
// departure (the end is exclusive, so a change-over day is free on both sides). libical builds,
// escapes, folds and writes the text.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "tools/kalender/house.h"

namespace kalender {

struct ExportOptions {
  int flat = 0;         // 0: every flat
  bool intern = false;  // names, persons, telephone and amounts; else only "belegt"
  std::time_t now = 0;  // the time stamp of the events
};

// The UID of a stay: the arrival, the flat and a hash of the house's name, the flat, the arrival and
// the customer number. It stays the same from export to export while those do, whatever else is
// added or changed; the customer number does not show in it.
std::string StayUid(const House& house, const formats::ReservationRecord& stay);

struct ExportResult {
  std::string calendar;  // UTF-8, CR LF, folded
  int events = 0;
  std::vector<std::string> skipped;  // German notes on stays that have no exportable dates
};
ExportResult ExportCalendar(const House& house, const ExportOptions& options);

}  // namespace kalender
