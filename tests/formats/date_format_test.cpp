/*
 * Checks that a date takes five bytes both ways: day, month, a kept unused byte, then the year low
 * byte first (1997 is 0x07CD).
 */
#include "formats/date_format.h"

#include <gtest/gtest.h>

namespace formats {
namespace {

TEST(DateFormat, ReadsAndWritesFiveBytesLittleEndian) {
  const DateBytes expected = {24, 12, 7, 0xCD, 0x07};
  EXPECT_EQ(EncodeDate(DateRecord{24, 12, 7, 1997}), expected);
  DateRecord back = DecodeDate(expected);
  EXPECT_EQ(24, back.day);
  EXPECT_EQ(12, back.month);
  EXPECT_EQ(7, back.unused);
  EXPECT_EQ(1997, back.year);
}

}  // namespace
}  // namespace formats
