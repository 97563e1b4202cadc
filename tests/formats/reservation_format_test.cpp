/*
 * Compares one reservation in two forms, as 78 stored bytes and as a record, and converts it in
 * both directions. Variants of the stored bytes then cover what a plain round trip does not show:
 * the link bytes at the end, dates in an older layout and texts that exceed their field. Both
 * forms describe the same booking, so a change to one needs the same change in the other.
 */
#include "formats/reservation_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace formats {
namespace {

// Customer 4711 "M\x81ller", flat 2, 1.7.2027 to 8.7.2027, P "3", 45 a night plus 20, the
// reservation letter printed on 3.5.2027, the invoice on 8.7.2027, arrived "j".
const ReservationBytes kStored = {
    4,   '4', '7', '1', '1', 0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    // 0
    6,   'M', 0x81, 'l', 'l', 'e', 'r', 0,  0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    // 21
    1,   7,   0,   0xEB, 0x07,                                                                                // 42
    8,   7,   0,   0xEB, 0x07,                                                                                // 47
    '3', '2', 45,  0,   20,  0,                                                                               // 52
    3,   5,   0,   0xEB, 0x07,                                                                                // 58
    0,   0,   0,   0,   0,                                                                                    // 63
    8,   7,   0,   0xEB, 0x07,                                                                                // 68
    'j', 0,   0,   0,   0,                                                                                    // 73
};

// The confirmation letter's date is left unset, which must correspond to the five zero bytes at
// offset 63.
ReservationRecord StoredRecord() {
  ReservationRecord r;
  r.customerNumber = "4711";
  r.surname = "M\x81ller";
  r.arrival = {1, 7, 0, 2027};
  r.departure = {8, 7, 0, 2027};
  r.p = '3';
  r.flat = '2';
  r.price = 45;
  r.extraAmount = 20;
  r.reservationLetterDate = {3, 5, 0, 2027};
  r.invoiceDate = {8, 7, 0, 2027};
  r.arrived = 'j';
  return r;
}

// Compares part by part, so a failure names the part of the date that is wrong.
void ExpectDate(const DateRecord& date, uint8_t day, uint8_t month, uint8_t unused, uint16_t year) {
  EXPECT_EQ(date.day, day);
  EXPECT_EQ(date.month, month);
  EXPECT_EQ(date.unused, unused);
  EXPECT_EQ(date.year, year);
}

TEST(ReservationFormat, IsWrittenFieldByFieldInStoredOrder) {
  EXPECT_EQ(EncodeReservation(StoredRecord()), kStored);
}

TEST(ReservationFormat, IsReadFieldByField) {
  ReservationRecord r = DecodeReservation(kStored);
  EXPECT_EQ(r.customerNumber, "4711");
  EXPECT_EQ(r.surname, "M\x81ller");
  ExpectDate(r.arrival, 1, 7, 0, 2027);
  ExpectDate(r.departure, 8, 7, 0, 2027);
  EXPECT_EQ(r.p, '3');
  EXPECT_EQ(r.flat, '2');
  EXPECT_EQ(r.price, 45);
  EXPECT_EQ(r.extraAmount, 20);
  ExpectDate(r.reservationLetterDate, 3, 5, 0, 2027);
  ExpectDate(r.confirmationLetterDate, 0, 0, 0, 0);
  ExpectDate(r.invoiceDate, 8, 7, 0, 2027);
  EXPECT_EQ(r.arrived, 'j');
}

TEST(ReservationFormat, LinkBytesAreIgnoredOnReadingAndZeroOnWriting) {
  ReservationBytes withPointer = kStored;
  // Offsets 74 to 77 lie behind the arrived character. Encoding gives kStored again, with zeros
  // there, so the values set here are not carried by the record.
  withPointer[74] = 0x34;
  withPointer[75] = 0x12;
  withPointer[76] = 0x00;
  withPointer[77] = 0x9F;
  EXPECT_EQ(EncodeReservation(DecodeReservation(withPointer)), kStored);
}

TEST(ReservationFormat, KeepsTheUnusedDateByteAndBigAmounts) {
  ReservationBytes bytes = kStored;
  // A date is day, month, unused byte and two bytes of year; from 42 on, the third is at 44. Its
  // value survives the round trip, unlike that of the link bytes.
  bytes[44] = 0x5A;                 // arrival's unused byte
  // Both bytes at 0xFF show that the price is read without a sign: 65535, not -1.
  bytes[54] = 0xFF, bytes[55] = 0xFF;  // price 65535
  bytes[56] = 0x34, bytes[57] = 0x12;  // extra amount 0x1234
  ReservationRecord r = DecodeReservation(bytes);
  EXPECT_EQ(r.arrival.unused, 0x5A);
  EXPECT_EQ(r.price, 65535);
  EXPECT_EQ(r.extraAmount, 0x1234);
  EXPECT_EQ(EncodeReservation(r), bytes);
}

TEST(ReservationFormat, ConvertsTheOlderDateLayout) {
  // The five stored bytes come first, then the date expected from them.
  struct Case {
    std::array<uint8_t, 5> stored;
    uint8_t day, month, unused;
    uint16_t year;
  };
  // A zero first byte means there is no day in the current layout, so day and month are looked for
  // one byte further on. Read as it stands, 0, 31, 12 would be day 0 of month 31; shifted it is
  // 31.12. and the unused byte becomes 0. If the second byte is zero as well, the whole date is
  // cleared, its year included.
  const Case cases[] = {
      {{0, 1, 7, 0xEB, 0x07}, 1, 7, 0, 2027},   // day and month one byte on: 1.7.2027
      {{0, 31, 12, 0xEA, 0x07}, 31, 12, 0, 2026},
      {{0, 0, 0, 0, 0}, 0, 0, 0, 0},            // an empty date stays empty
      {{0, 0, 2, 0xEA, 0x07}, 0, 0, 0, 0},      // no day in either layout: no date, read back alike
      {{9, 7, 0x33, 0xEB, 0x07}, 9, 7, 0x33, 2027},  // the current layout is taken as it is
  };
  for (const Case& c : cases) {
    // Every one of the five dates is converted the same way.
    for (size_t at : {42u, 47u, 58u, 63u, 68u}) {
      // A fresh copy for each case leaves the other four dates as they were.
      ReservationBytes bytes = kStored;
      std::copy(c.stored.begin(), c.stored.end(), bytes.begin() + at);
      ReservationRecord r = DecodeReservation(bytes);
      // Picks the record's field that belongs to the offset just overwritten.
      const DateRecord* date = at == 42   ? &r.arrival
                               : at == 47 ? &r.departure
                               : at == 58 ? &r.reservationLetterDate
                               : at == 63 ? &r.confirmationLetterDate
                                          : &r.invoiceDate;
      // The day is cast to int because a uint8_t would be printed as a character.
      SCOPED_TRACE(testing::Message() << "offset " << at << " day " << int(c.day));
      ExpectDate(*date, c.day, c.month, c.unused, c.year);
    }
  }
}

TEST(ReservationFormat, TextsKeepTheirCapacity) {
  ReservationRecord r = StoredRecord();
  r.surname = "Abcdefghijklmnopqrstuvwxyz";  // 26 characters
  ReservationBytes bytes = EncodeReservation(r);
  // The surname field is a length byte at 21 and 20 characters up to 41. The six letters that do
  // not fit are dropped; written out, they would run over the arrival date from 42 on.
  EXPECT_EQ(bytes[21], 20);
  EXPECT_EQ(std::string(bytes.begin() + 22, bytes.begin() + 42), "Abcdefghijklmnopqrst");
  EXPECT_EQ(bytes[42], 1);  // the arrival behind it is untouched

  bytes[0] = 0xFF;  // a damaged length byte reads no further than the field
  // A length of 255 is capped to 20, so the result is the four digits and the 16 zero bytes that
  // fill the field.
  EXPECT_EQ(DecodeReservation(bytes).customerNumber, std::string("4711", 4) + std::string(16, '\0'));
}

}  // namespace
}  // namespace formats
