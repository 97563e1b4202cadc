// One stay: which customer is in which flat from when to when, at what price, and which letters
// were printed for it. Stored as 78 bytes in the reservation file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "toolkit/dates.h"

namespace reservations {

using toolkit::DateRecord;

struct ReservationRecord;

// The owning link from a record to the next one of its list. It belongs to the record's place in
// the list, not to the stay: a copy of a record is linked nowhere, and assigning another stay to a
// record that is in a list leaves it linked where it was.
struct NextRecord {
  std::unique_ptr<ReservationRecord> owned;

  NextRecord() = default;
  NextRecord(const NextRecord&) {}
  NextRecord& operator=(const NextRecord&) { return *this; }
  NextRecord(NextRecord&&) noexcept {}
  NextRecord& operator=(NextRecord&&) noexcept { return *this; }
  ~NextRecord();
};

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
  DateRecord reservationLetterDate;   // day 0: not printed yet
  DateRecord confirmationLetterDate;
  DateRecord invoiceDate;
  char arrived = kNotArrived;  // "N", "j"/"J" arrived, "\x84" arrived and dates changed
  NextRecord next;
};

inline NextRecord::~NextRecord() = default;

// The flat of a record as a number (1 for the character "1").
inline int FlatNumber(const ReservationRecord& record) { return record.flat - '0'; }
inline char FlatCharacter(int flat) { return char('0' + flat); }

inline constexpr size_t kReservationRecordSize = 78;
using ReservationBytes = std::array<uint8_t, kReservationRecordSize>;

// The record as stored. Texts longer than their 20 characters are cut; the four bytes of the link
// are written as zeros, since no heap address belongs into the file.
ReservationBytes WriteReservationRecord(const ReservationRecord& record);
// A stored record; the link bytes are ignored, and dates in the older layout (first byte 0, day
// and month one byte further on) are read as that day and month.
ReservationRecord ReadReservationRecord(std::span<const uint8_t, kReservationRecordSize> bytes);

}  // namespace reservations
