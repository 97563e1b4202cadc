/*
 * Turns a portal's iCalendar text into bookings, compares them with one flat's stays and works out
 * the new contents of the data files. ReadPortalCalendar checks the text line by line while
 * libical parses it, and ReadEvent makes one booking of each event; a single bad event refuses the
 * whole calendar. ImportBookings then handles cancellations before bookings and gives each a
 * verdict, using the memory of earlier imports that DecodeImported and EncodeImported read and
 * write. It works on copies and writes nothing to the disk: with the enter option the result
 * carries file contents for the caller, without it only the reports.
 */
#include "tools/kalender/import.h"

#include <libical/ical.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>

#include "formats/address_format.h"
#include "formats/cp437.h"

namespace kalender {
namespace {

// Freeing the root frees the components and properties inside it, so an event pointer is valid
// only as long as its root.
struct ComponentDeleter {
  void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentDeleter>;
struct ParserDeleter {
  void operator()(icalparser* parser) const { icalparser_free(parser); }
};

// Hands libical the text one line at a time and counts the lines it took, so each unfolded line
// libical gives back can be named by its number in the file.
struct LineFeed {
  std::string_view text;
  // The first byte not yet handed out.
  size_t position = 0;
  // Lines handed out to their end; a line given in pieces counts with its last piece.
  int lines = 0;
  // Set once libical asks for more than there is; from then on no line is waiting that was read
  // ahead.
  bool exhausted = false;
};

// Works like fgets, as libical expects: at most size - 1 bytes, closed by a zero, and null at the
// end. With a buffer of 80, a line of 200 bytes comes in pieces of 79, 79 and 42.
char* FeedLine(char* buffer, size_t size, void* data) {
  auto* feed = static_cast<LineFeed*>(data);
  if (feed->position >= feed->text.size() || size < 2) {
    feed->exhausted = true;
    return nullptr;
  }
  size_t end = feed->text.find('\n', feed->position);
  end = end == std::string_view::npos ? feed->text.size() : end + 1;
  size_t n = std::min(end - feed->position, size - 1);
  std::memcpy(buffer, feed->text.data() + feed->position, n);
  buffer[n] = '\0';
  feed->position += n;
  // The last line may lack its newline, so the end of the text closes a line too.
  if (buffer[n - 1] == '\n' || feed->position >= feed->text.size()) ++feed->lines;
  return buffer;
}

// Calendar names are compared without regard to case. Only ASCII letters are changed, so the bytes
// of UTF-8 characters pass as they are.
std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return upper;
}

std::string Shown(std::string_view line) {
  std::string shown(line.substr(0, 60));
  if (line.size() > 60) shown += "...";
  return "\"" + shown + "\"";
}

std::string LineText(int line) { return "Zeile " + std::to_string(line); }

// The lines of one event: its start and those of its properties, by name.
struct EventLines {
  // Also the answer of Of for a property the event lacks, so an error can still name a line.
  int begin = 0;
  std::map<std::string, int> properties;
  int Of(const std::string& name) const {
    auto found = properties.find(name);
    return found == properties.end() ? begin : found->second;
  }
};

// Takes the first word of the owner part of a PRODID. "-//Muster Reisen//Kalender//DE" is cut to
// "Muster Reisen" between the first two "//" and then to "Muster". Without "//" the whole text is
// used, and if nothing remains the name is "Portal".
std::string PortalNameOf(std::string_view prodid) {
  std::string_view name = prodid;
  size_t first = prodid.find("//");
  if (first != std::string_view::npos) {
    name = prodid.substr(first + 2);
    size_t second = name.find("//");
    if (second != std::string_view::npos) name = name.substr(0, second);
  }
  while (!name.empty() && (name.front() == ' ' || name.front() == '-')) name.remove_prefix(1);
  size_t blank = name.find(' ');
  if (blank != std::string_view::npos) name = name.substr(0, blank);
  return name.empty() ? "Portal" : std::string(name);
}

// The booked day of a start or end: a date as it is, a UTC time by this computer's local date, any
// other time by the date on its clock.
std::optional<Day> DayOfValue(icaltimetype value) {
  // The end of a day in UTC can be the next day here: 22:00 UTC on 11 July is midnight on 12 July
  // where the clock is two hours ahead, and the 12th is the booked day.
  if (!value.is_date && icaltime_is_utc(value)) {
    std::time_t when = icaltime_as_timet(value);
    std::tm local{};
    localtime_r(&when, &local);
    value.year = local.tm_year + 1900;
    value.month = local.tm_mon + 1;
    value.day = local.tm_mday;
  }
  std::chrono::year_month_day ymd{std::chrono::year(value.year), std::chrono::month(unsigned(value.month)),
                                  std::chrono::day(unsigned(value.day))};
  // A year outside four digits is refused, which also catches libical's null time with its year 0.
  // The dates written to the memory file thus keep the ten characters ParseIso demands.
  if (value.year < 1000 || value.year > 9999 || !ymd.ok()) return std::nullopt;
  return Day(ymd);
}

// Checks that each needed property exists before its value is read, so that a missing one and an
// invalid one get different messages. The booking is complete only when the result is true.
bool ReadEvent(icalcomponent* event, const EventLines& lines, Booking& booking, std::string& error) {
  booking.line = lines.begin;
  // These names are looked up among the event's own lines, which ReadPortalCalendar stored in
  // capitals.
  for (const char* recurring : {"RRULE", "RDATE", "EXRULE", "RECURRENCE-ID"}) {
    if (lines.properties.count(recurring)) {
      error = LineText(lines.Of(recurring)) + ": ein wiederkehrender Termin (" + recurring +
              ") ist keine Buchung; der Kalender wird nicht übernommen.";
      return false;
    }
  }
  const char* uid = icalcomponent_get_uid(event);
  if (!uid || !*uid) {
    error = LineText(lines.begin) + ": der Termin hat keine UID.";
    return false;
  }
  booking.uid = uid;
  if (!icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY)) {
    error = LineText(lines.begin) + ": der Termin (UID " + booking.uid + ") hat keinen Beginn (DTSTART).";
    return false;
  }
  // An end may be given as DTEND or as DURATION. In the second case libical adds the duration to
  // the start, and errors about the end name the DURATION line.
  bool hasEnd = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY) != nullptr;
  if (!hasEnd && !icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
    error = LineText(lines.begin) + ": der Termin (UID " + booking.uid + ") hat kein Ende (DTEND).";
    return false;
  }
  icaltimetype start = icalcomponent_get_dtstart(event);
  icaltimetype end = icalcomponent_get_dtend(event);
  std::optional<Day> arrival = DayOfValue(start);
  if (!arrival) {
    error = LineText(lines.Of("DTSTART")) + ": der Beginn ist kein gültiges Datum.";
    return false;
  }
  std::optional<Day> departure = DayOfValue(end);
  if (!departure) {
    error = LineText(lines.Of(hasEnd ? "DTEND" : "DURATION")) + ": das Ende ist kein gültiges Datum.";
    return false;
  }
  // With a plain date on either side only the days can be compared. Two times are compared in
  // full, so an event from 18:00 to 10:00 of the same day is refused. An end equal to the start
  // passes and is later reported as having no night.
  bool endsBefore = start.is_date || end.is_date ? *departure < *arrival : icaltime_compare(end, start) < 0;
  if (endsBefore) {
    error = LineText(lines.Of(hasEnd ? "DTEND" : "DURATION")) + ": der Termin (UID " + booking.uid + ") endet am " +
            GermanDate(*departure) + ", vor seinem Beginn am " + GermanDate(*arrival) + ".";
    return false;
  }
  booking.arrival = *arrival;
  booking.departure = *departure;
  if (const char* summary = icalcomponent_get_summary(event)) booking.summary = summary;
  booking.cancelled = icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED;
  return true;
}

// Percent signs and control characters of a UID as %XX, so a line of KALENDER.IMP holds any UID.
std::string EscapeUid(std::string_view uid) {
  std::string escaped;
  for (char c : uid) {
    // The tab separates the fields and the newline the lines, so neither may stand in a UID: a tab
    // becomes %09 and the percent sign itself %25. The cast matters where char is signed, since
    // UTF-8 bytes would otherwise be negative and count as control characters.
    if (uint8_t(c) < 0x20 || c == '%' || c == 0x7f) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", unsigned(uint8_t(c)));
      escaped += hex;
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string UnescapeUid(std::string_view text) {
  std::string uid;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned code = 0;
    // A percent sign needs two more characters to be a code; otherwise it is kept as text. "a%09b"
    // gives a, a tab and b, with both digits skipped.
    if (text[i] == '%' && i + 2 < text.size() &&
        std::sscanf(std::string(text.substr(i + 1, 2)).c_str(), "%2x", &code) == 1) {
      uid += char(code);
      i += 2;
    } else {
      uid += text[i];
    }
  }
  return uid;
}

std::optional<Day> ParseIso(std::string_view text) {
  int y = 0;
  unsigned m = 0, d = 0;
  // The length is checked because sscanf would also accept shorter numbers and ignore text after
  // the date.
  if (text.size() != 10 || std::sscanf(std::string(text).c_str(), "%4d-%2u-%2u", &y, &m, &d) != 3) return std::nullopt;
  std::chrono::year_month_day ymd{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)};
  if (!ymd.ok()) return std::nullopt;
  return Day(ymd);
}

struct StayView {
  size_t index;  // in the working list
  formats::ReservationRecord record;
};

// The record's texts are in code page 437 and the messages in UTF-8. A date that is no calendar
// date shows as "?".
std::string StayText(const formats::ReservationRecord& stay) {
  std::string text = "Kunde " + formats::Cp437ToUtf8(stay.customerNumber) + " " + formats::Cp437ToUtf8(stay.surname);
  std::optional<Day> arrival = DayOf(stay.arrival), departure = DayOf(stay.departure);
  text += ", " + (arrival ? GermanDate(*arrival) : std::string("?")) + " – " +
          (departure ? GermanDate(*departure) : std::string("?"));
  return text;
}

// Decides whether a remembered booking's stay is still as the import entered it. The flat is
// stored as a digit character. A changed surname does not matter, while a stay without valid dates
// never matches.
bool SameStay(const formats::ReservationRecord& stay, const ImportedBooking& booking) {
  std::optional<Day> arrival = DayOf(stay.arrival), departure = DayOf(stay.departure);
  return stay.flat == char('0' + booking.flat) && arrival && departure && *arrival == booking.arrival &&
         *departure == booking.departure && stay.customerNumber == booking.customerNumber;
}

// A date with day 0 is an empty one, so all three letters must be undated and the guests not yet
// arrived.
bool NothingPrinted(const formats::ReservationRecord& stay) {
  return stay.reservationLetterDate.day == 0 && stay.confirmationLetterDate.day == 0 && stay.invoiceDate.day == 0 &&
         stay.arrived == formats::kNotArrived;
}

// The order of the report: what needs the owner comes first, what needs no action last. New and
// entered share a rank, as they are the same finding without and with the enter option.
int Rank(Verdict verdict) {
  switch (verdict) {
    case Verdict::kConflict:
      return 0;
    case Verdict::kDecide:
      return 1;
    case Verdict::kNew:
    case Verdict::kEntered:
      return 2;
    case Verdict::kInHouse:
      return 3;
    case Verdict::kCancelled:
    case Verdict::kIgnored:
      return 4;
  }
  return 5;
}

}  // namespace

// Two readings run side by side: the loop checks the nesting and keeps line numbers, while libical
// builds the components. They meet at the end, where events are paired by their order. After a
// false result the calendar may hold only some of the bookings.
bool ReadPortalCalendar(std::string_view text, PortalCalendar& calendar, std::string& error) {
  calendar = PortalCalendar{};
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte order mark some servers add
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    error = "Die Datei ist leer; sie ist kein Kalender.";
    return false;
  }
  LineFeed feed{text};
  std::unique_ptr<icalparser, ParserDeleter> parser(icalparser_new());
  icalparser_set_gen_data(parser.get(), &feed);
  Component root;
  std::vector<std::string> open;  // the components begun and not yet ended
  std::vector<EventLines> events;
  std::vector<std::pair<int, std::string>> contentLines;  // the property lines, by their numbers
  int previousEnd = 0;
  while (char* raw = icalparser_get_line(parser.get(), FeedLine)) {
    std::string line = raw;
    // The caller owns the returned buffer, so it is freed as soon as its text is copied.
    icalmemory_free_buffer(raw);
    // libical reads one line ahead to see whether the next continues this one.
    int end = feed.exhausted ? feed.lines : feed.lines - 1;
    int number = previousEnd + 1;
    previousEnd = std::max(previousEnd, end);
    // Skipped only after the numbers were moved on, so empty lines still count.
    if (line.empty()) continue;
    // The root exists once the outermost END was read, so a second calendar in the same file is
    // refused as well.
    if (root) {
      error = LineText(number) + " steht hinter dem Ende des Kalenders (END:VCALENDAR): " + Shown(line);
      return false;
    }
    std::string upper = Upper(line);
    // This also ensures that a later END finds something open: with nothing open, only
    // BEGIN:VCALENDAR gets past here.
    if (open.empty() && upper != "BEGIN:VCALENDAR") {
      error = "Die Datei ist kein Kalender: " + LineText(number) + " ist " + Shown(line) +
              ", ein Kalender beginnt mit BEGIN:VCALENDAR.";
      return false;
    }
    if (upper.rfind("BEGIN:", 0) == 0) {
      // Only events directly inside the calendar are noted, because the loop over libical's events
      // below visits just those and pairs them by position.
      if (upper == "BEGIN:VEVENT" && open.size() == 1) events.push_back(EventLines{number, {}});
      open.push_back(upper.substr(6));
    } else if (upper.rfind("END:", 0) == 0) {
      if (upper.substr(4) != open.back()) {
        error = LineText(number) + ": " + Shown(line) + " beendet nicht das offene BEGIN:" + open.back() + ".";
        return false;
      }
      open.pop_back();
    } else {
      contentLines.emplace_back(number, line);
      // The depth of two leaves out the lines of an alarm nested in the event, whose DURATION
      // would otherwise pass for the event's.
      if (open.size() == 2 && open.back() == "VEVENT") {
        // "DTSTART;VALUE=DATE:20270712" gives "DTSTART". If a property is repeated, its first line
        // is kept.
        std::string name = upper.substr(0, upper.find_first_of(";:"));
        events.back().properties.emplace(name, number);
      }
    }
    // Returns null until the END of the outermost component, then hands over the finished
    // calendar, which root owns from there on.
    if (icalcomponent* done = icalparser_add_line(parser.get(), line.data())) root.reset(done);
  }
  // A file cut off in the middle ends here, with the innermost component still open named in the
  // message.
  if (!root || !open.empty()) {
    error = "Der Kalender endet ohne END:" + (open.empty() ? std::string("VCALENDAR") : open.back()) + " (nach Zeile " +
            std::to_string(previousEnd) + ").";
    return false;
  }
  if (icalcomponent_count_errors(root.get()) > 0) {
    // libical marks a line it cannot take in the component; the line itself, read alone, names it.
    for (const auto& [number, line] : contentLines) {
      // Gives null for a line that cannot be read, and the first such line is named. If every line
      // is readable alone, the error lies in their combination and the text of libical's own
      // marker is used instead.
      icalproperty* property = icalproperty_new_from_string(line.c_str());
      if (!property) {
        error = LineText(number) + " ist keine erlaubte Kalenderzeile: " + Shown(line);
        return false;
      }
      icalproperty_free(property);
    }
    icalproperty* marked = icalcomponent_get_first_property(root.get(), ICAL_XLICERROR_PROPERTY);
    for (icalcomponent* c = icalcomponent_get_first_component(root.get(), ICAL_ANY_COMPONENT); !marked && c;
         c = icalcomponent_get_next_component(root.get(), ICAL_ANY_COMPONENT))
      marked = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY);
    const char* what = marked ? icalproperty_get_xlicerror(marked) : nullptr;
    error = std::string("Der Kalender hat einen Fehler: ") + (what ? what : "unbekannt") + ".";
    return false;
  }
  if (icalproperty* prodid = icalcomponent_get_first_property(root.get(), ICAL_PRODID_PROPERTY))
    calendar.portalName = PortalNameOf(icalproperty_get_prodid(prodid) ? icalproperty_get_prodid(prodid) : "");
  else
    calendar.portalName = "Portal";
  // Counts in step with the loop, so events[index] holds the line numbers of the same event. An
  // event without such an entry ends the reading, as its messages could name no line.
  size_t index = 0;
  for (icalcomponent* event = icalcomponent_get_first_component(root.get(), ICAL_VEVENT_COMPONENT); event;
       event = icalcomponent_get_next_component(root.get(), ICAL_VEVENT_COMPONENT), ++index) {
    Booking booking;
    if (index >= events.size() || !ReadEvent(event, events[index], booking, error)) {
      if (index >= events.size()) error = "Die Termine des Kalenders lassen sich nicht zuordnen.";
      return false;
    }
    calendar.bookings.push_back(std::move(booking));
  }
  return true;
}

// Lenient on purpose of reading: comments, empty lines and lines that do not fit are passed over
// and the rest is used. The last line may lack its newline.
std::vector<ImportedBooking> DecodeImported(std::string_view text) {
  std::vector<ImportedBooking> bookings;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string_view> fields;
    // Only the first four tabs separate fields and the rest of the line is the UID. Flat 2,
    // 2027-07-12, 2027-07-19, 41 and abc are split by four tabs, and the fourth adds the last two
    // fields.
    for (size_t at = 0, tab; fields.size() < 4 && (tab = line.find('\t', at)) != std::string_view::npos; at = tab + 1) {
      fields.push_back(line.substr(at, tab - at));
      if (fields.size() == 4) fields.push_back(line.substr(tab + 1));
    }
    if (fields.size() != 5 || fields[0].size() != 1 || fields[0][0] < '1' || fields[0][0] > '9') continue;
    std::optional<Day> arrival = ParseIso(fields[1]), departure = ParseIso(fields[2]);
    if (!arrival || !departure) continue;
    bookings.push_back({fields[0][0] - '0', UnescapeUid(fields[4]), *arrival, *departure, std::string(fields[3])});
  }
  return bookings;
}

// The order of the fields must match DecodeImported, which skips the two heading lines because of
// their "#".
std::string EncodeImported(const std::vector<ImportedBooking>& bookings) {
  std::string text =
      "# dobrana-kalender: die von Portalen eingetragenen Buchungen\n"
      "# Wohnung, Anreise, Abreise, Kundennummer, UID\n";
  for (const ImportedBooking& b : bookings)
    text += std::to_string(b.flat) + "\t" + IsoDate(b.arrival) + "\t" + IsoDate(b.departure) + "\t" + b.customerNumber +
            "\t" + EscapeUid(b.uid) + "\n";
  return text;
}

// False comes only when the given customer is unknown or no portal customer can be made; conflicts
// are reported in the result instead. The flat must be a single digit from 1 to 9, since it is
// compared with the character stored in the records.
bool ImportBookings(const House& house, const std::vector<ImportedBooking>& imported, const PortalCalendar& calendar,
                    const ImportOptions& options, ImportResult& result, std::string& error) {
  result = ImportResult{};
  const char flat = char('0' + options.flat);
  // Working copies with the same index for the same stay. A removal must take place in both, or
  // the merge at the end would write the wrong bytes.
  std::vector<formats::ReservationBytes> bytes = house.stayBytes;
  std::vector<formats::ReservationRecord> stays = house.stays;
  // What the imports entered, by flat and UID.
  std::map<std::pair<int, std::string>, ImportedBooking> memory;
  for (const ImportedBooking& b : imported) memory[{b.flat, b.uid}] = b;
  bool staysChanged = false, memoryChanged = false;

  // The portal's customer: --kunde, or the address that an earlier import made for the portal.
  std::string portal = options.portalName.empty() ? calendar.portalName : options.portalName;
  // Converted before it is cut, so the limit counts characters of one byte each and splits none.
  std::string portalCp437 = formats::Utf8ToCp437(portal).substr(0, 30);
  if (!formats::address::InScope(portalCp437)) portalCp437 = "Portal " + portalCp437;
  constexpr std::string_view kPortalComment = "Buchungsportal";
  std::optional<int32_t> customer = options.customer;
  std::map<int32_t, std::string> addresses = house.addressEntries;
  if (customer) {
    if (!addresses.count(*customer)) {
      error = "Einen Kunden mit der Nummer " + std::to_string(*customer) + " gibt es in " + kAddressFile + " nicht.";
      return false;
    }
  } else {
    for (const auto& [number, text] : addresses) {
      std::optional<Address> address = UnpackAddress(text);
      // The name alone could be a guest's, so the comment must match too. The map is ordered, so
      // the lowest matching number is taken.
      if (address && address->surname == portalCp437 && address->comments == kPortalComment) {
        customer = number;
        break;
      }
    }
  }
  bool customerMade = false;
  // Made the first time a booking is entered (in memory also without --eintragen, so the report
  // says what entering would do).
  auto portalCustomer = [&]() -> std::optional<int32_t> {
    if (customer) return customer;
    Address address;
    address.surname = portalCp437;
    address.comments = std::string(kPortalComment);
    address.salutationCode = '4';
    std::string text = PackAddress(address);
    // Without a storable text there is no customer, and the import ends with the request to choose
    // one.
    if (!formats::address::StorableText(text)) return std::nullopt;
    // Takes the lowest free number below the highest, or else the one after it. With customers 1,
    // 2 and 5 the new one is 3, with 1 to 5 it is 6, and in an empty file it is 1.
    int32_t highest = addresses.empty() ? 0 : addresses.rbegin()->first;
    int32_t number = highest + 1;
    for (int32_t i = 1; i < highest; ++i)
      if (!addresses.count(i)) {
        number = i;
        break;
      }
    addresses[number] = text;
    // Remembered, so that all further bookings of this run get the same customer.
    customer = number;
    customerMade = true;
    return customer;
  };
  auto surnameOf = [&](int32_t number) {
    std::optional<Address> address = UnpackAddress(addresses[number]);
    return address ? address->surname.substr(0, formats::kSurnameLength) : std::string();
  };

  auto describe = [&](const Booking& b) {
    std::string text = GermanDate(b.arrival) + " – " + GermanDate(b.departure);
    if (!b.summary.empty()) text += " \"" + b.summary + "\"";
    return text + " (UID " + b.uid + ", " + LineText(b.line) + ")";
  };
  // Every verdict passes through here, so the conflict mark cannot be forgotten when the owner has
  // to decide something.
  auto report = [&](const Booking& b, Verdict verdict, const std::string& what, const std::string& more = "") {
    result.reports.push_back({b, verdict, what + ": " + describe(b) + more});
    if (verdict == Verdict::kConflict || verdict == Verdict::kDecide) result.conflict = true;
  };

  // A UID that stands for more than one booking is for the owner; the same booking twice counts once.
  std::map<std::string, std::vector<const Booking*>> byUid;
  for (const Booking& b : calendar.bookings) byUid[b.uid].push_back(&b);
  std::vector<const Booking*> cancelled, bookings;
  for (const Booking& b : calendar.bookings) {
    const std::vector<const Booking*>& same = byUid[b.uid];
    // The summary is not compared, as a changed text does not make a different booking.
    bool identical = std::all_of(same.begin(), same.end(), [&](const Booking* o) {
      return o->arrival == b.arrival && o->departure == b.departure && o->cancelled == b.cancelled;
    });
    // The repeats were already judged together with the first one, so each UID is handled once.
    if (same.front() != &b) continue;
    if (!identical) {
      std::string lines;
      for (const Booking* o : same) lines += (lines.empty() ? "" : ", ") + std::to_string(o->line);
      report(b, Verdict::kDecide, "Unklar",
             "; dieselbe UID steht für verschiedene Buchungen (Zeilen " + lines + "), keine wird eingetragen");
      continue;
    }
    (b.cancelled ? cancelled : bookings).push_back(&b);
  }
  auto byArrival = [](const Booking* a, const Booking* b) { return a->arrival < b->arrival; };
  std::stable_sort(cancelled.begin(), cancelled.end(), byArrival);
  // The arrival order is needed twice: earlier bookings take their nights first, and the merge at
  // the end depends on it.
  std::stable_sort(bookings.begin(), bookings.end(), byArrival);

  // The remembered booking of a UID whose stay is still in the house unchanged; one whose stay was
  // deleted or changed there is forgotten.
  auto ownStay = [&](const std::string& uid) -> std::optional<size_t> {
    auto found = memory.find({options.flat, uid});
    if (found == memory.end()) return std::nullopt;
    for (size_t i = 0; i < stays.size(); ++i)
      if (SameStay(stays[i], found->second)) return i;
    memory.erase(found);
    memoryChanged = true;
    return std::nullopt;
  };

  // Cancellations first: they may free the nights of a booking the portal moved.
  for (const Booking* b : cancelled) {
    if (std::optional<size_t> own = ownStay(b->uid)) {
      // Once letters are out or guests have arrived, the stay and its memory are left as they are
      // for the owner.
      if (!NothingPrinted(stays[*own])) {
        report(*b, Verdict::kDecide, "Storniert",
               "; für den Aufenthalt (" + StayText(stays[*own]) +
                   ") wurden schon Briefe gedruckt oder die Gäste sind angereist: bitte selbst entscheiden");
        continue;
      }
      // The text must be made before the stay is erased.
      std::string stayText = StayText(stays[*own]);
      stays.erase(stays.begin() + long(*own));
      bytes.erase(bytes.begin() + long(*own));
      staysChanged = true;
      memory.erase({options.flat, b->uid});
      memoryChanged = true;
      report(*b, Verdict::kCancelled, "Storniert",
             options.enter ? "; der Aufenthalt (" + stayText + ") ist entfernt"
                           : "; mit --eintragen wird der Aufenthalt (" + stayText + ") entfernt");
      continue;
    }
    // A stay with the same nights that is not known as this booking's is never removed, only shown
    // to the owner. Records without valid dates match no booking.
    std::optional<size_t> same;
    for (size_t i = 0; i < stays.size() && !same; ++i)
      if (stays[i].flat == flat && DayOf(stays[i].arrival) == b->arrival && DayOf(stays[i].departure) == b->departure)
        same = i;
    if (same)
      report(*b, Verdict::kDecide, "Storniert",
             "; der Aufenthalt " + StayText(stays[*same]) +
                 " wurde nicht durch einen Import eingetragen: bitte selbst entscheiden");
    else
      report(*b, Verdict::kCancelled, "Storniert", "; nicht im Haus");
  }

  // The nights the flat's stays take, as the table's day keys; the bookings entered now join them.
  struct Taken {
    int32_t arrival, departure;
    // Has a meaning only while booking is null; bookings of this calendar carry 0 here.
    size_t stay;             // in `stays`, for a stay of the house
    const Booking* booking;  // for a booking of this calendar
  };
  // Built after the cancellations, so that their nights are free and the indexes kept here stay
  // valid: from now on nothing is erased from stays.
  std::vector<Taken> taken;
  // Where each remembered booking's stay is, by its dates and customer.
  std::map<std::tuple<int32_t, int32_t, std::string>, size_t> flatStays;
  for (size_t i = 0; i < stays.size(); ++i) {
    if (stays[i].flat != flat) continue;
    taken.push_back({DayKey(stays[i].arrival), DayKey(stays[i].departure), i, nullptr});
    flatStays.emplace(std::make_tuple(taken.back().arrival, taken.back().departure, stays[i].customerNumber), i);
  }
  std::vector<formats::ReservationRecord> entered;

  for (const Booking* b : bookings) {
    // For example an event from 10:00 to 14:00 of one day, whose arrival and departure fall
    // together.
    if (b->departure <= b->arrival) {
      report(*b, Verdict::kIgnored, "Übergangen", "; keine Übernachtung");
      continue;
    }
    formats::DateRecord arrival = RecordOf(b->arrival), departure = RecordOf(b->departure);
    int32_t a = DayKey(arrival), d = DayKey(departure);
    // A remembered UID never leads to a new stay; every way through this block ends with a report
    // and goes on to the next booking.
    if (auto found = memory.find({options.flat, b->uid}); found != memory.end()) {
      auto stay = flatStays.find({DayKey(RecordOf(found->second.arrival)), DayKey(RecordOf(found->second.departure)),
                                  found->second.customerNumber});
      if (stay != flatStays.end()) {
        // The stay is still as entered, so a difference in the dates comes from the portal, and
        // the owner has to adjust the stay.
        if (found->second.arrival == b->arrival && found->second.departure == b->departure)
          report(*b, Verdict::kInHouse, "Bereits eingetragen", " als " + StayText(stays[stay->second]));
        else
          report(*b, Verdict::kDecide, "Geändert",
                 "; eingetragen ist " + StayText(stays[stay->second]) + ": bitte selbst anpassen");
        continue;
      }
      // The owner changed the stay since: to the booking's nights (it is still the booking's), or
      // otherwise, moved or deleted it; that was the owner's choice, so nothing is entered again.
      std::optional<size_t> adapted;
      for (const auto& [key, index] : flatStays)
        if (std::get<0>(key) == a && std::get<1>(key) == d) adapted = index;
      if (adapted) {
        // The memory takes over the stay's present dates and customer, so the next run finds it
        // directly.
        found->second = {options.flat, b->uid, b->arrival, b->departure, stays[*adapted].customerNumber};
        memoryChanged = true;
        report(*b, Verdict::kInHouse, "Bereits eingetragen", " als " + StayText(stays[*adapted]));
      } else {
        // The memory entry is kept, because without it the next run would enter the booking again.
        report(*b, Verdict::kInHouse, "Früher eingetragen",
               "; der Aufenthalt wurde im Haus seither geändert oder gelöscht, es wird nichts eingetragen");
      }
      continue;
    }
    // The stays in the way by the table's rule: those that neither end by the arrival nor begin
    // on or after the departure.
    std::vector<const Taken*> overlapping;
    // For a stay from 12 to 19 July, a booking from 19 to 26 July is free, as its arrival equals
    // the departure. One from 18 to 25 July overlaps by the night of the 18th.
    for (const Taken& t : taken)
      if (!(t.arrival >= d || a >= t.departure)) overlapping.push_back(&t);
    if (!overlapping.empty()) {
      // The same nights: one stay with these dates, or stays that follow each other over exactly
      // these nights (a portal shows the house's own stays that way, one block).
      std::stable_sort(overlapping.begin(), overlapping.end(),
                       [](const Taken* x, const Taken* y) { return x->arrival < y->arrival; });
      // Stays from 12 to 19 and 19 to 26 July cover a booking from 12 to 26 July exactly. If the
      // second began on the 20th, the gap would make it a conflict.
      bool covers = overlapping.front()->arrival == a && overlapping.back()->departure == d;
      for (size_t i = 1; covers && i < overlapping.size(); ++i)
        covers = overlapping[i]->arrival == overlapping[i - 1]->departure;
      std::string named;
      for (const Taken* t : overlapping)
        named += (named.empty() ? "" : "; ") + (t->booking ? "der Buchung " + GermanDate(t->booking->arrival) + " – " +
                                                                 GermanDate(t->booking->departure) + " dieses Kalenders"
                                                           : StayText(stays[t->stay]));
      if (covers) {
        // An import whose remembering was lost: the portal customer's stay of these nights is its own.
        const Taken& only = *overlapping.front();
        // All of this must hold: one single stay, of the house and not of this calendar, in the
        // portal customer's name. Once remembered again, it can be removed by a later
        // cancellation.
        if (options.enter && overlapping.size() == 1 && !only.booking && customer &&
            stays[only.stay].customerNumber == std::to_string(*customer)) {
          memory[{options.flat, b->uid}] = {options.flat, b->uid, b->arrival, b->departure,
                                            stays[only.stay].customerNumber};
          memoryChanged = true;
        }
        report(*b, Verdict::kInHouse, "Bereits im Haus", " als " + named);
      } else {
        report(*b, Verdict::kConflict, "Konflikt", " mit " + named);
      }
      continue;
    }
    // Asked for only here, so a calendar that brings nothing new makes no customer.
    std::optional<int32_t> number = portalCustomer();
    if (!number) {
      error = "Für das Portal \"" + portal + "\" kann kein Kunde angelegt werden; bitte mit --kunde NR einen wählen.";
      return false;
    }
    formats::ReservationRecord stay;
    stay.customerNumber = std::to_string(*number);
    stay.surname = surnameOf(*number);
    stay.arrival = arrival;
    stay.departure = departure;
    stay.flat = flat;
    entered.push_back(stay);
    // Later bookings of the same calendar now collide with this one. The growth may move the
    // elements, so pointers collected in overlapping must not be used after it.
    taken.push_back({a, d, 0, b});
    // Recorded also without the enter option, where the copy is simply dropped at the end.
    memory[{options.flat, b->uid}] = {options.flat, b->uid, b->arrival, b->departure, stay.customerNumber};
    memoryChanged = true;
    if (options.enter)
      report(*b, Verdict::kEntered, "Eingetragen",
             " für Kunde " + stay.customerNumber + " " + formats::Cp437ToUtf8(stay.surname));
    else
      report(*b, Verdict::kNew, "Neu");
  }

  if (!entered.empty()) {
    // Linked in as the table links a new stay: before the first one that arrives on or after it.
    // The new ones come by arrival, so one pass puts each in its place.
    std::vector<formats::ReservationBytes> merged;
    // With stays arriving on the 5th, 12th and 19th and new ones on the 12th and 15th, the order
    // becomes 5, new 12, 12, new 15, 19. Old records are copied byte for byte and only new ones
    // are encoded.
    merged.reserve(bytes.size() + entered.size());
    size_t next = 0;
    for (size_t i = 0; i < stays.size(); ++i) {
      int32_t key = DayKey(stays[i].arrival);
      for (; next < entered.size() && DayKey(entered[next].arrival) <= key; ++next)
        merged.push_back(formats::EncodeReservation(entered[next]));
      merged.push_back(bytes[i]);
    }
    // What arrives after the last stay, or everything if the house had none.
    for (; next < entered.size(); ++next) merged.push_back(formats::EncodeReservation(entered[next]));
    bytes = std::move(merged);
    staysChanged = true;
  }

  // Within a rank the order of reporting stays, so cancellations come before the bookings that
  // share their rank.
  std::stable_sort(result.reports.begin(), result.reports.end(),
                   [](const BookingReport& x, const BookingReport& y) { return Rank(x.verdict) < Rank(y.verdict); });
  // Only what changed gets new contents, so the other files need not be touched.
  if (options.enter) {
    if (customerMade) {
      result.addressFile = formats::EncodeAddressFile(addresses);
      result.customerNote = "Neuer Kunde " + std::to_string(*customer) + " \"" + formats::Cp437ToUtf8(portalCp437) +
                            "\" steht für das Portal.";
    }
    if (staysChanged) result.reservationFile = ReservationFileBytes(bytes);
    if (memoryChanged) {
      // Holds the remembered bookings of the other flats too, which would be lost if only this
      // flat's were written.
      std::vector<ImportedBooking> kept;
      for (const auto& [key, booking] : memory) kept.push_back(booking);
      result.importedFile = EncodeImported(kept);
    }
  }
  return true;
}

}  // namespace kalender
