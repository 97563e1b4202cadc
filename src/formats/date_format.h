// The date record: five bytes inside reservation records, year-end records and letter dates.
//
//   offset  size  field
//   0       1     day of month 1..31; 0: no date
//   1       1     month 1..12
//   2       1     not read by anything; new dates carry 0, stored dates keep theirs
//   3       2     year, little-endian (1000..9999 in a valid date)
//
// Every five bytes are a record; whether it is a real calendar date is for the caller to judge.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace formats {

struct DateRecord {
  uint8_t day = 0;  // 0: no date
  uint8_t month = 0;
  uint8_t unused = 0;
  uint16_t year = 0;
};

inline constexpr size_t kDateRecordSize = 5;
using DateBytes = std::array<uint8_t, kDateRecordSize>;

DateRecord DecodeDate(std::span<const uint8_t, kDateRecordSize> bytes);
DateBytes EncodeDate(const DateRecord& date);

// Days of a common year before the first of months 1..12 (index 0 is January).
inline constexpr std::array<uint16_t, 12> MonthStartDays{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

bool IsLeapYear(uint16_t year);
// The days from one date to another (negative when `to` comes first); the letters and the
// screens count nights with it alike.
int32_t DaysBetween(const DateRecord& from, const DateRecord& to);

}  // namespace formats
