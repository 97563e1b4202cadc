// The reservation record: one stay, 78 bytes. The reservation file is these records one after the
// other, without a header, in the order of the list.
//
//   offset  size  field
//   0       21    customer number: length byte, up to 20 characters (the address file's number as text)
//   21      21    surname when the reservation was made: length byte, up to 20 characters
//   42      5     arrival (date record)
//   47      5     departure (date record)
//   52      1     P: "1".."9" chosen in the table, "0" in a new record
//   53      1     flat: "0" + flat number
//   54      2     price per night, little-endian
//   56      2     extra amount, added once, little-endian
//   58      5     reservation letter date (date record; day 0: not printed yet)
//   63      5     confirmation letter date
//   68      5     invoice date
//   73      1     arrived: "N" not yet, "j"/"J" arrived, 0x84 arrived and dates changed since
//   74      4     the link to the next record in memory; zeros in what we write, ignored on reading
//
// Older files kept day and month of a date one byte later, behind a leading 0: a date whose first
// byte is 0 is read as day := byte 1, month := byte 2, byte 2 := 0, year unchanged. When byte 1 is
// 0 as well it is no date in either layout and reads as the empty date, so that a saved file reads
// back as the same record.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "formats/date_format.h"

namespace formats {

inline constexpr size_t kReservationRecordSize = 78;
using ReservationBytes = std::array<uint8_t, kReservationRecordSize>;

inline constexpr size_t kCustomerNumberLength = 20;
inline constexpr size_t kSurnameLength = 20;

inline constexpr char kNotArrived = 'N';
// Set when a record of guests marked "J" gets new dates in the table: it still counts as arrived
// for changing the arrival, but no longer for moving or deleting.
inline constexpr char kArrivedDatesChanged = '\x84';

struct ReservationRecord {
  std::string customerNumber;  // the customer's number from the address file, as text
  std::string surname;         // the surname when the reservation was made
  DateRecord arrival;
  DateRecord departure;
  char p = '0';     // "1".."9" chosen in the table, "0" in a new record
  char flat = '0';  // '0' + flat number
  uint16_t price = 0;        // per night, in the configured currency
  uint16_t extraAmount = 0;  // added once to price × nights
  DateRecord reservationLetterDate;  // day 0: not printed yet
  DateRecord confirmationLetterDate;
  DateRecord invoiceDate;
  char arrived = kNotArrived;
};

// Texts longer than their 20 characters are cut; the link bytes are zeros.
ReservationBytes EncodeReservation(const ReservationRecord& record);
// The link bytes are ignored; dates in the older layout are converted.
ReservationRecord DecodeReservation(std::span<const uint8_t, kReservationRecordSize> bytes);

}  // namespace formats
