/*
 * Checks date validity, day counts, formatting, parsing, day keys and number padding against
 * tables of literal cases, without a PC or a toolkit. Parsing and validity are separate steps:
 * ParseDate fills in what it can read and leaves 0 for the rest, and IsValidDate then judges the
 * record. A formatted date with a four-digit year must parse back to the same date.
 */
#include "toolkit/dates.h"

#include <gtest/gtest.h>

#include "toolkit/screen.h"

namespace toolkit {
namespace {

DateRecord D(uint8_t day, uint8_t month, uint16_t year) { return DateRecord{day, month, 0, year}; }

TEST(DatesTest, LeapYearsAndValidDates) {
  EXPECT_TRUE(IsLeapYear(1996));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(1997));

  struct Case { DateRecord date; bool valid; };
  // Years run from 1000 to 9999, and both ends are tested from both sides. The century rule shows
  // in February: 1900 has no 29th, 2000 has one.
  const Case cases[] = {
      {D(29, 2, 1900), false}, {D(29, 2, 2000), true},  {D(29, 2, 1996), true},
      {D(31, 4, 1997), false}, {D(0, 1, 1997), false},  {D(31, 12, 1997), true},
      {D(1, 13, 1997), false}, {D(1, 0, 1997), false},  {D(1, 1, 999), false},
      {D(1, 1, 1000), true},   {D(31, 12, 9999), true}, {D(1, 1, 10000), false},
      {D(28, 2, 1997), true},  {D(29, 2, 1997), false}, {D(30, 6, 1997), true},
      {D(31, 8, 1997), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.valid, IsValidDate(c.date)) << FormatDate(c.date, 4);
}

TEST(DatesTest, DaysBetween) {
  struct Case { DateRecord from, to; int32_t days; };
  // The end date counts and the start date does not, so equal dates give 0. From 1996 to 2004 two
  // leap days fall in between, those of 1996 and 2000. The last case is 366 days of 2000 plus 31
  // and 28 of 2001, which makes 425.
  const Case cases[] = {
      {D(28, 2, 2000), D(1, 3, 2000), 2},
      {D(1, 3, 1999), D(1, 3, 2000), 366},
      {D(5, 3, 1997), D(5, 3, 1997), 0},
      {D(31, 12, 1999), D(1, 1, 2000), 1},
      {D(28, 2, 1900), D(1, 3, 1900), 1},
      {D(1, 1, 1996), D(1, 1, 2004), 365 * 8 + 2},
      {D(1, 1, 1997), D(10, 1, 1997), 9},
      // Backwards the count is the same number of days, negative.
      {D(1, 3, 2000), D(1, 3, 1999), -366},
      {D(1, 3, 2000), D(28, 2, 2000), -2},
      {D(1, 1, 2000), D(31, 12, 1999), -1},
      {D(1, 3, 2001), D(1, 1, 2000), -425},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.days, DaysBetween(c.from, c.to)) << FormatDate(c.from, 4) << " -> " << FormatDate(c.to, 4);
}

// The second argument is how many digits of the year are kept, counted from the right: 1997 gives
// "7", "97" or "997". With 0 the dot after the month stays. Day and month are padded with a blank,
// the shortened year with zeros, as in "05" for 2005.
TEST(DatesTest, FormatDate) {
  EXPECT_EQ(" 5. 3.1997", FormatDate(D(5, 3, 1997), 4));
  EXPECT_EQ(" 5. 3.97", FormatDate(D(5, 3, 1997), 2));
  EXPECT_EQ(" 5. 3.", FormatDate(D(5, 3, 1997), 0));
  EXPECT_EQ(" 1. 1.05", FormatDate(D(1, 1, 2005), 2));
  EXPECT_EQ("24.12.7", FormatDate(D(24, 12, 1997), 1));
  EXPECT_EQ("24.12.997", FormatDate(D(24, 12, 1997), 3));
  EXPECT_EQ("24.12.2005", FormatDate(D(24, 12, 2005), 4));
}

TEST(DatesTest, ParseDate) {
  struct Case { const char* text; uint8_t day, month; uint16_t year; };
  // Dots part the fields and blanks are skipped even inside a number, so "1 0.1 2.19 97" is
  // 10.12.1997. Without dots only the leading 1 is read, as the day.
  const Case cases[] = {
      {"1.2.1997", 1, 2, 1997},
      {"01.02.1997", 1, 2, 1997},
      {" 1. 2.1997", 1, 2, 1997},
      {"1.2.1997x", 1, 2, 1997},
      {"1-2-1997", 1, 0, 0},
      {"", 0, 0, 0},
      {"          ", 0, 0, 0},
      {"24.12.97", 24, 12, 97},
      {"1.2.1997.5", 1, 2, 1997},
      {"1 0.1 2.19 97", 10, 12, 1997},
      {"300.1.1997", 0, 1, 1997},          // too large for a day: no day
      {"1.1.12345678901", 1, 1, 0},       // the eleventh digit is dropped, the rest too large
  };
  for (const Case& c : cases) {
    DateRecord date = ParseDate(c.text);
    EXPECT_EQ(c.day, date.day) << c.text;
    EXPECT_EQ(c.month, date.month) << c.text;
    EXPECT_EQ(c.year, date.year) << c.text;
    EXPECT_EQ(0, date.unused) << c.text;
  }
  EXPECT_FALSE(IsValidDate(ParseDate("1-2-1997")));
  EXPECT_FALSE(IsValidDate(ParseDate("24.12.97")));
  EXPECT_TRUE(DatesEqual(D(5, 3, 1997), ParseDate(FormatDate(D(5, 3, 1997), 4))));
}

TEST(DatesTest, EqualityIgnoresTheUnusedByte) {
  EXPECT_TRUE(DatesEqual(DateRecord{1, 2, 0, 1997}, DateRecord{1, 2, 9, 1997}));
  EXPECT_FALSE(DatesEqual(D(1, 2, 1997), D(1, 2, 1998)));
  EXPECT_FALSE(DatesEqual(D(1, 2, 1997), D(2, 2, 1997)));
  EXPECT_FALSE(DatesEqual(D(1, 2, 1997), D(1, 3, 1997)));
}

// A key is 31 times the month plus the day plus 372 for each year since the base year. Keys serve
// for ordering, not for counting days: from 28.2. to 1.3.1997 is 4, because the slots 29 to 31 of
// February stay empty. Years before the base give negative keys.
TEST(DatesTest, DayKeysOrderDates) {
  EXPECT_EQ(1, DayKey(D(1, 2, 1997), 1990) - DayKey(D(31, 1, 1997), 1990));
  EXPECT_EQ(4, DayKey(D(1, 3, 1997), 1990) - DayKey(D(28, 2, 1997), 1990));
  // Twelve months of 31 slots fill a year of 372 exactly, so the year's end is one slot away.
  EXPECT_EQ(1, DayKey(D(1, 1, 1998), 1990) - DayKey(D(31, 12, 1997), 1990));
  EXPECT_LT(DayKey(D(31, 12, 1997), 1990), DayKey(D(1, 1, 1998), 1990));
  EXPECT_EQ(3 * 31 + 5 + 7 * 372, DayKey(D(5, 3, 1997), 1990));
  EXPECT_EQ(3 * 31 + 5 - 372, DayKey(D(5, 3, 1989), 1990));
}

// The width is a minimum, so longer numbers are not cut. Blank padding counts the sign in the
// width, zero padding does not: -7 at width 4 gets two blanks, -5 at width 2 becomes "-05".
TEST(NumberTextTest, PadsToWidth) {
  EXPECT_EQ(" 5", NumberToText(5, 2));
  EXPECT_EQ("1234", NumberToText(1234, 2));
  EXPECT_EQ("  -7", NumberToText(-7, 4));
  EXPECT_EQ("007", NumberToZeroPaddedText(7, 3));
  EXPECT_EQ("1997", NumberToZeroPaddedText(1997, 2));
  EXPECT_EQ("-05", NumberToZeroPaddedText(-5, 2));
  EXPECT_EQ(7, LongMax(7, -3));
  EXPECT_EQ(7, LongMax(-3, 7));
  EXPECT_EQ(5u, LongerLength("abc", "defgh"));
}

}  // namespace
}  // namespace toolkit
