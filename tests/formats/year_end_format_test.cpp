/*
 * Checks the year-end record against a sample of 55 bytes: two dates of five bytes, two texts of
 * 21, the flat as one character and the amount in two bytes. The sample and StoredRecord describe
 * the same stay, so encoding and decoding are each compared with a fixed result and not only with
 * each other. The later tests change single bytes or fields to reach the limits.
 */
#include "formats/year_end_format.h"

#include <gtest/gtest.h>

namespace formats {
namespace {

// Customer 17 "Sch\x84" "fer", flat 3, 12.8.1997 to 26.8.1997, 1260 taken.
const YearEndBytes kStored = {
    12,  8,   0,   0xCD, 0x07,                                                                               // 0
    26,  8,   0,   0xCD, 0x07,                                                                               // 5
    2,   '1', '7', 0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   // 10
    7,   'S', 'c', 'h', 0x84, 'f', 'e', 'r', 0,  0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   // 31
    '3', 0xEC, 0x04,                                                                                         // 52
};

YearEndRecord StoredRecord() {
  YearEndRecord r;
  // The third value is the byte between month and year. The year is stored low byte first, 1997 =
  // 0x07CD as CD 07, and so is the amount, 1260 = 0x04EC as EC 04.
  r.arrival = {12, 8, 0, 1997};
  r.departure = {26, 8, 0, 1997};
  r.customerNumber = "17";
  r.surname = "Sch\x84" "fer";
  r.flat = '3';
  r.amount = 1260;
  return r;
}

// The encoded bytes are compared first; the single fields then tell which one differs.
void ExpectSame(const YearEndRecord& a, const YearEndRecord& b) {
  EXPECT_EQ(EncodeYearEnd(a), EncodeYearEnd(b));
  EXPECT_EQ(a.customerNumber, b.customerNumber);
  EXPECT_EQ(a.surname, b.surname);
  EXPECT_EQ(a.flat, b.flat);
  EXPECT_EQ(a.amount, b.amount);
  EXPECT_EQ(a.arrival.day, b.arrival.day);
  EXPECT_EQ(a.departure.year, b.departure.year);
}

TEST(YearEndFormat, EncodesAndDecodesTheStoredBytes) {
  EXPECT_EQ(EncodeYearEnd(StoredRecord()), kStored);
  ExpectSame(DecodeYearEnd(kStored), StoredRecord());
}

TEST(YearEndFormat, TheFieldsLieWhereTheirOffsetsSay) {
  EXPECT_EQ(kStored[kYearEndCustomerNumberAt], 2);
  EXPECT_EQ(kStored[kYearEndSurnameAt], 7);
  // A text field is its length byte and room for 20 characters, so the surname at 31 ends before
  // 52, where the flat stands.
  EXPECT_EQ(kStored[kYearEndSurnameAt + kYearEndTextField], '3');
}

TEST(YearEndFormat, LongTextsAreCutAndLongLengthsReadAsTheRoom) {
  YearEndRecord r = StoredRecord();
  r.surname = "Oberhuber-Zwischenbrink";  // 23 characters
  YearEndBytes bytes = EncodeYearEnd(r);
  EXPECT_EQ(bytes[kYearEndSurnameAt], 20);
  EXPECT_EQ(DecodeYearEnd(bytes).surname, "Oberhuber-Zwischenbr");
  // Taken as it is, a length of 200 would reach far beyond the record; it is read as 20, the whole
  // room, including the zero bytes behind "17".
  bytes[kYearEndCustomerNumberAt] = 200;
  EXPECT_EQ(DecodeYearEnd(bytes).customerNumber.size(), 20u);
}

TEST(YearEndFormat, DatesComeAsStoredOlderLayoutIncluded) {
  YearEndBytes bytes = kStored;
  const uint8_t older[] = {0, 12, 8, 0xCD, 0x07};  // day and month one byte later
  std::copy(std::begin(older), std::end(older), bytes.begin());
  const YearEndRecord r = DecodeYearEnd(bytes);
  EXPECT_EQ(r.arrival.day, 0);
  EXPECT_EQ(r.arrival.month, 12);
  EXPECT_EQ(r.arrival.unused, 8);
  // The shifted date is not put right on reading. All five bytes are kept, the unused one too, so
  // the record goes back unchanged.
  EXPECT_EQ(EncodeYearEnd(r), bytes);
}

}  // namespace
}  // namespace formats
