/*
 * Writes the stays of a loaded house as iCalendar text with libical. ExportCalendar sets up the
 * calendar's own properties, renders them once as a frame and puts one event per usable stay
 * before the closing line. A single event component is refilled for each stay, with its identity
 * from StayUid and, for the owner's version, the guest's details from FullName and
 * InternDescription. Names and contact data are converted from code page 437 to UTF-8 on the way.
 */
#include "tools/kalender/export.h"

#include <libical/ical.h>

#include <cstdio>
#include <memory>

#include "formats/cp437.h"
#include "formats/program_info.h"

namespace kalender {
namespace {

// icalcomponent_free also frees the properties added to the component, so those are never freed on
// their own.
struct ComponentDeleter {
  void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentDeleter>;

// is_date makes this a date without a time, which is what turns the event into an all-day one.
icaltimetype DateValue(Day day) {
  std::chrono::year_month_day ymd(day);
  icaltimetype value = icaltime_null_date();
  value.year = int(ymd.year());
  value.month = int(unsigned(ymd.month()));
  value.day = int(unsigned(ymd.day()));
  value.is_date = 1;
  return value;
}

// 64-bit FNV-1a: XOR, then multiply, byte by byte. Unlike std::hash it gives the same value in
// every build, which the UIDs need. The cast keeps a signed char above 127 from setting the upper
// bits.
uint64_t Fnv1a(std::string_view bytes, uint64_t hash = 14695981039346656037ull) {
  for (char c : bytes) {
    hash ^= uint8_t(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string Utf8(std::string_view cp437) { return formats::Cp437ToUtf8(cp437); }

// Without an address record the surname kept in the stay itself is used, with no first name.
std::string FullName(const House& house, const formats::ReservationRecord& stay) {
  std::optional<Address> address = house.AddressOf(stay.customerNumber);
  std::string name = address ? address->firstName : std::string();
  std::string surname = address ? address->surname : stay.surname;
  if (!name.empty()) name += " ";
  return Utf8(name + surname);
}

std::string Amount(long value, const House& house) { return std::to_string(value) + " " + house.currency(); }

// The owner's lines about a stay: the guest, persons, telephone and the amounts.
std::string InternDescription(const House& house, const formats::ReservationRecord& stay, long nights) {
  std::string text = "Kunde " + Utf8(stay.customerNumber) + ": " + FullName(house, stay) + "\n";
  if (stay.p >= '1' && stay.p <= '9') text += std::string("Personen: ") + stay.p + "\n";
  if (std::optional<Address> address = house.AddressOf(stay.customerNumber)) {
    if (!address->telephonePrivate.empty()) text += "Telefon: " + Utf8(address->telephonePrivate) + "\n";
    if (!address->telephoneWork.empty()) text += "Telefon dienstlich: " + Utf8(address->telephoneWork) + "\n";
    if (!address->email.empty()) text += "E-Mail: " + Utf8(address->email) + "\n";
  }
  text += "Preis pro Nacht: " + Amount(stay.price, house) + "\n";
  text += "Nächte: " + std::to_string(nights) + "\n";
  if (stay.extraAmount != 0) text += "Zusatzbetrag: " + Amount(stay.extraAmount, house) + "\n";
  // Price 80, 7 nights and an extra amount of 30 give 80 * 7 + 30 = 590.
  text += "Gesamt: " + Amount(long(stay.price) * nights + stay.extraAmount, house);
  return text;
}

}  // namespace

// The same stay gets the same UID in every export, so a calendar program can recognise it again.
// House name, flat, arrival and customer number make up the key; a changed departure or price
// keeps the UID, a moved arrival makes a new one. The zero bytes keep neighbouring fields from
// running together. Arrival on 3 July 2027 in flat 2 gives "20270703-2-", 16 hex digits and
// "@dobrana".
std::string StayUid(const House& house, const formats::ReservationRecord& stay) {
  std::string key = house.configuration.houseName;
  key += '\0';
  key += stay.flat;
  key += '\0';
  char date[16];
  std::snprintf(date, sizeof date, "%04u%02u%02u", unsigned(stay.arrival.year), unsigned(stay.arrival.month),
                unsigned(stay.arrival.day));
  key += date;
  key += '\0';
  key += stay.customerNumber;
  char uid[80];
  std::snprintf(uid, sizeof uid, "%s-%c-%016llx@dobrana", date, stay.flat, (unsigned long long)Fnv1a(key));
  return uid;
}

ExportResult ExportCalendar(const House& house, const ExportOptions& options) {
  ExportResult result;
  Component calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
  icalcomponent_add_property(
      calendar.get(), icalproperty_new_prodid(
                          ("-//Dobrana//dobrana-kalender " + std::string(formats::kSystemVersion) + "//DE").c_str()));
  icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
  icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));
  icalcomponent_add_property(calendar.get(), icalproperty_new_method(ICAL_METHOD_PUBLISH));
  std::string title = Utf8(house.configuration.houseName);
  // The dash appears only after a house name; without one the title is just "Wohnung 2".
  if (options.flat != 0) title += (title.empty() ? "" : " – ") + std::string("Wohnung ") + std::to_string(options.flat);
  if (!title.empty()) {
    // NAME is the standard's; X-WR-CALNAME the one most calendar programs show for a subscription.
    icalcomponent_add_property(calendar.get(), icalproperty_new_name(title.c_str()));
    icalproperty* name = icalproperty_new_x(title.c_str());
    icalproperty_set_x_name(name, "X-WR-CALNAME");
    icalcomponent_add_property(calendar.get(), name);
  }
  icaltimetype stamp = icaltime_from_timet_with_zone(options.now, 0, icaltimezone_get_utc_timezone());

  // One event, its properties made once and given each stay's values: libical escapes, folds and
  // writes it stay by stay between the calendar's own lines, so the house's thousands of stays
  // never stand in memory as one tree.
  Component event(icalcomponent_new(ICAL_VEVENT_COMPONENT));
  // These pointers stay valid because event owns the properties once they are added; the loop
  // below changes the values through them.
  icalproperty* uid = icalproperty_new_uid("");
  icalproperty* dtstart = icalproperty_new_dtstart(icaltime_null_date());
  icalproperty* dtend = icalproperty_new_dtend(icaltime_null_date());
  icalproperty* summary = icalproperty_new_summary("belegt");
  icalproperty* location = icalproperty_new_location("");
  icalproperty* description = options.intern ? icalproperty_new_description("") : nullptr;
  for (icalproperty* property :
       {uid, icalproperty_new_dtstamp(stamp), dtstart, dtend, icalproperty_new_transp(ICAL_TRANSP_OPAQUE), summary,
        description, options.intern ? icalproperty_new_class(ICAL_CLASS_PRIVATE) : nullptr, location})
    if (property) icalcomponent_add_property(event.get(), property);

  // The calendar's own lines around the events.
  char* frame = icalcomponent_as_ical_string_r(calendar.get());
  // A view into frame, so the tail is copied into a string of its own before the buffer is freed.
  std::string_view lines = frame;
  size_t end = lines.rfind("END:VCALENDAR\r\n");
  const std::string tail(lines.substr(end));
  // An estimate per stay that spares regrowing the string; longer events still fit.
  result.calendar.reserve(lines.size() + house.stays.size() * (options.intern ? 480 : 240));
  result.calendar.append(lines.substr(0, end));
  icalmemory_free_buffer(frame);
  for (size_t i = 0; i < house.stays.size(); ++i) {
    const formats::ReservationRecord& stay = house.stays[i];
    int flat = stay.flat - '0';
    // Stands before the date check, so a calendar for one flat reports no bad stays of the others.
    if (options.flat != 0 && flat != options.flat) continue;
    std::optional<Day> arrival = DayOf(stay.arrival), departure = DayOf(stay.departure);
    if (!arrival || !departure || *departure <= *arrival) {
      result.skipped.push_back("Der Aufenthalt Nr. " + std::to_string(i + 1) + " (Kunde " + Utf8(stay.customerNumber) +
                               ", Wohnung " + std::string(1, stay.flat) +
                               ") hat keine gültigen Daten und fehlt im Kalender.");
      continue;
    }
    long nights = long((*departure - *arrival).count());
    // Whatever differs between stays must be set again on each pass, or the event would carry the
    // previous guest's value.
    icalproperty_set_uid(uid, StayUid(house, stay).c_str());
    icalproperty_set_dtstart(dtstart, DateValue(*arrival));
    // DTEND is exclusive: 3 to 10 July covers seven nights and leaves the 10th free.
    icalproperty_set_dtend(dtend, DateValue(*departure));
    std::string where = "Wohnung " + std::to_string(flat);
    icalproperty_set_location(location, where.c_str());
    if (options.intern) {
      icalproperty_set_summary(summary, (where + ": " + FullName(house, stay)).c_str());
      icalproperty_set_description(description, InternDescription(house, stay, nights).c_str());
    }
    char* text = icalcomponent_as_ical_string_r(event.get());
    result.calendar += text;
    icalmemory_free_buffer(text);
    ++result.events;
  }
  result.calendar.append(tail);
  return result;
}

}  // namespace kalender
