// Calendar dates: the text form of a date record, day counts, day keys and the date input field.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/date_format.h"

namespace toolkit {

struct Toolkit;

using formats::DateRecord;
// The day arithmetic is the date record's own, pure (the letters use it without a PC).
using formats::DaysBetween;
using formats::IsLeapYear;
using formats::MonthStartDays;

bool IsValidDate(const DateRecord& date);
// " 5. 3.1997" with 4 year digits, " 5. 3.97" with 2, " 5. 3." with 0.
std::string FormatDate(const DateRecord& date, int yearDigits);
DateRecord ParseDate(std::string_view text);
bool DatesEqual(const DateRecord& a, const DateRecord& b);
// Orders dates: month × 31 + day + (year − base year) × 372. Differences are not day counts.
int32_t DayKey(const DateRecord& date, uint16_t baseYear);

// Today's date, as DOS gives it.
DateRecord SystemDate(Toolkit& tk);

// A date field at the cursor; the entered date, or `date` itself after Esc.
DateRecord DateInput(Toolkit& tk, const DateRecord& date);

}  // namespace toolkit
