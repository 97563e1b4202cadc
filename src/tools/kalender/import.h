// A booking portal's calendar into the house: libical reads the file, every booking (a VEVENT) is
// compared with the stays of its flat, and the new ones become stays of the customer that stands
// for the portal, by the overlap rule of the reservation table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/kalender/house.h"

namespace kalender {

struct Booking {
  int line = 0;  // the line of its BEGIN:VEVENT
  std::string uid;
  std::string summary;
  bool cancelled = false;  // STATUS:CANCELLED
  Day arrival{};
  Day departure{};  // the first day that is not booked
};

struct PortalCalendar {
  // From PRODID ("-//Ferienportal Inc//..." gives "Ferienportal"), "Portal" without one.
  std::string portalName;
  std::vector<Booking> bookings;
};

// Reads a portal's calendar. Timed starts and ends count by their date: a time with TZID (or
// without a zone) by the date on its clock, a UTC time by the local date of this computer. False
// with a German message naming the line for a file that is no calendar, a line the format does not
// allow, a recurring event, an event without a start, an end or a UID, or one that ends before it
// starts.
bool ReadPortalCalendar(std::string_view text, PortalCalendar& calendar, std::string& error);

// One booking entered by an import, as KALENDER.IMP keeps it: its flat and UID, and the stay it
// became (that stay is the import's own while it is in the house unchanged).
struct ImportedBooking {
  int flat = 0;
  std::string uid;
  Day arrival{};
  Day departure{};
  std::string customerNumber;
  friend bool operator==(const ImportedBooking&, const ImportedBooking&) = default;
};
std::vector<ImportedBooking> DecodeImported(std::string_view text);
std::string EncodeImported(const std::vector<ImportedBooking>& bookings);

enum class Verdict {
  kConflict,   // overlaps stays of the house: not entered
  kDecide,     // for the owner: a cancelled stay with letters, or an unclear booking
  kNew,        // would be entered with --eintragen
  kEntered,    // entered now
  kInHouse,    // the same nights are taken in the flat already
  kCancelled,  // cancelled, and nothing of it in the house (or its stay removed now)
  kIgnored,    // no night
};

struct BookingReport {
  Booking booking;
  Verdict verdict = Verdict::kNew;
  std::string text;  // German, UTF-8, one line
};

struct ImportOptions {
  int flat = 1;
  bool enter = false;
  std::optional<int32_t> customer;  // --kunde
  std::string portalName;           // overrides the calendar's
};

struct ImportResult {
  std::vector<BookingReport> reports;  // conflicts first, then for the owner, new, in the house, cancelled
  bool conflict = false;               // a conflict or something for the owner to decide
  // What the import changed (only with enter): the files' new contents, empty when unchanged.
  std::optional<std::string> addressFile;
  std::optional<std::string> reservationFile;
  std::optional<std::string> importedFile;
  std::string customerNote;  // the portal's customer made or used
};

// Compares (and with options.enter enters) the bookings; false with a German message when the
// customer of --kunde is not in the address file or the portal's cannot be made.
bool ImportBookings(const House& house, const std::vector<ImportedBooking>& imported, const PortalCalendar& calendar,
                    const ImportOptions& options, ImportResult& result, std::string& error);

}  // namespace kalender
