// Calendar dates.
#include "toolkit/dates.h"

#include <string>

#include "toolkit/bios.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

namespace toolkit {

// Expects a month from 1 to 12, as any other number would count as a month of 31 days.
static int DaysInMonth(uint8_t month, uint16_t year) {
  switch (month) {
    case 4: case 6: case 9: case 11: return 30;
    case 2: return IsLeapYear(year) ? 29 : 28;
    default: return 31;
  }
}

bool IsValidDate(const DateRecord& date) {
  // The month is checked before the day, so DaysInMonth is asked only about real months. 29.2.1900
  // fails, as 1900 was no leap year.
  return date.year >= 1000 && date.year <= 9999 && date.month >= 1 && date.month <= 12 &&
         date.day >= 1 && date.day <= DaysInMonth(date.month, date.year);
}

std::string FormatDate(const DateRecord& date, int yearDigits) {
  std::string text = NumberToText(date.day, 2) + "." + NumberToText(date.month, 2) + ".";
  if (yearDigits <= 0) return text;
  int32_t year = date.year;
  if (yearDigits == 1) year %= 10;
  if (yearDigits == 2) year %= 100;
  if (yearDigits == 3) year %= 1000;
  return text + NumberToZeroPaddedText(year, yearDigits);
}

// Collects digits into day, month and year, skipping blanks and moving on at each dot: " 5.
// 3.1997" gives 5, 3 and 1997. Any other character or a third dot ends the reading. The result may
// be no real date, so check it with IsValidDate.
DateRecord ParseDate(std::string_view text) {
  std::string parts[3];
  int current = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      // Ten digits at most keep std::stoull below from overflowing and throwing.
      if (parts[current].size() < 10) parts[current] += c;
    } else if (c == '.') {
      if (current == 2) break;
      ++current;
    } else if (c != ' ') {
      break;
    }
  }
  // A part that is empty or too long to be a number gives 0.
  auto value = [](const std::string& part, uint32_t limit) -> uint32_t {
    if (part.empty()) return 0;
    uint64_t number = std::stoull(part);
    // Without the limit the narrowing casts would wrap, and a day of 257 would become 1.
    return number > limit ? 0 : uint32_t(number);
  };
  DateRecord date;
  date.day = uint8_t(value(parts[0], 255));
  date.month = uint8_t(value(parts[1], 255));
  date.year = uint16_t(value(parts[2], 65535));
  return date;
}

bool DatesEqual(const DateRecord& a, const DateRecord& b) {
  return a.day == b.day && a.month == b.month && a.year == b.year;
}

int32_t DayKey(const DateRecord& date, uint16_t baseYear) {
  // Every month gets 31 places and a year 12 × 31 = 372. In the base year 31.12. gives 403 and
  // 1.1. of the next year 404, so the order holds; 28.2. gives 90 but 1.3. gives 94. Keys compare
  // only when made with the same base year.
  return int32_t(date.month) * 31 + date.day + (int32_t(date.year) - int32_t(baseYear)) * 372;
}

DateRecord SystemDate(Toolkit& tk) {
  bios::DosDate today = bios::Today(tk.machine);
  return DateRecord{today.day, today.month, 0, today.year};
}

}  // namespace toolkit
