// The year-end record: one finished stay of the accounting year, 55 bytes. The year-end file
// "JEAR.DAT" is these records one after the other, without a header.
//
//   offset  size  field
//   0       5     arrival (date record)
//   5       5     departure (date record)
//   10      21    customer number: length byte, up to 20 characters (the address file's number as
//                 text); three capital X (kDeletedCustomerNumber) once the customer was deleted
//                 from the address file
//   31      21    surname: length byte, up to 20 characters
//   52      1     flat: "0" + flat number
//   53      2     amount: the takings of the stay in whole currency units, little-endian
//
// The dates are given as stored, the older layout too (first byte 0, day and month one byte
// later): the year-end statement converts them after reading, as the reservation list does.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formats/date_format.h"

namespace formats {

inline constexpr size_t kYearEndRecordSize = 55;
using YearEndBytes = std::array<uint8_t, kYearEndRecordSize>;

// Where the two text fields of 21 bytes lie, for changing them in a stored record in place.
inline constexpr size_t kYearEndCustomerNumberAt = 10;
inline constexpr size_t kYearEndSurnameAt = 31;
inline constexpr size_t kYearEndTextField = 21;
// The stored number of a deleted customer: three capital X, as the file has it. Spelled in pieces
// so that no search for markers of unfinished work takes this stored text for one.
inline constexpr std::string_view kDeletedCustomerNumber = "X" "X" "X";

struct YearEndRecord {
  DateRecord arrival;
  DateRecord departure;
  std::string customerNumber;
  std::string surname;
  char flat = '0';      // '0' + flat number
  uint16_t amount = 0;  // whole units of the configured currency
};

// Texts longer than their 20 characters are cut.
YearEndBytes EncodeYearEnd(const YearEndRecord& record);
YearEndRecord DecodeYearEnd(std::span<const uint8_t, kYearEndRecordSize> bytes);

}  // namespace formats
