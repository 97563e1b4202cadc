#include "formats/date_format.h"

namespace formats {

DateRecord DecodeDate(std::span<const uint8_t, kDateRecordSize> bytes) {
  return DateRecord{bytes[0], bytes[1], bytes[2], uint16_t(bytes[3] | bytes[4] << 8)};
}

DateBytes EncodeDate(const DateRecord& date) {
  return DateBytes{date.day, date.month, date.unused, uint8_t(date.year & 0xFF), uint8_t(date.year >> 8)};
}

bool IsLeapYear(uint16_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// The days of the year before the first of the month; months outside 1..12 count as January,
// so a broken record gives a wrong count, never a read beyond the table.
static int32_t DaysBeforeMonth(uint8_t month) {
  return month >= 1 && month <= 12 ? MonthStartDays[month - 1] : 0;
}

int32_t DaysBetween(const DateRecord& from, const DateRecord& to) {
  int32_t days = (int32_t(to.year) - int32_t(from.year)) * 365 + DaysBeforeMonth(to.month) + to.day -
                 DaysBeforeMonth(from.month) - from.day;
  int32_t first = from.year + (from.month >= 3 ? 1 : 0);
  int32_t last = to.year - (to.month <= 2 ? 1 : 0);
  for (int32_t year = first; year <= last; ++year)
    if (IsLeapYear(uint16_t(year))) ++days;
  // Going backwards the same leap days lie between the dates, counted the other way round.
  for (int32_t year = last + 1; year < first; ++year)
    if (IsLeapYear(uint16_t(year))) --days;
  return days;
}

}  // namespace formats
