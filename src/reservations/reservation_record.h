// One stay: which customer is in which flat from when to when, at what price, and which letters
// were printed for it, as a node of the reservation list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "formats/reservation_format.h"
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

// The stored stay and its place in the list.
struct ReservationRecord : formats::ReservationRecord {
  ReservationRecord() = default;
  explicit ReservationRecord(const formats::ReservationRecord& stored) : formats::ReservationRecord(stored) {}
  // Decoded straight into the record.
  explicit ReservationRecord(std::span<const uint8_t, formats::kReservationRecordSize> bytes)
      : formats::ReservationRecord(formats::DecodeReservation(bytes)) {}

  NextRecord next;

  // A season's records are made by the thousand at every start and released at the end: they
  // come from a pool of their own instead of one heap block each.
  static void* operator new(size_t size);
  static void operator delete(void* record, size_t size) noexcept;
};

inline NextRecord::~NextRecord() = default;

// The flat of a record as a number (1 for the character "1").
inline int FlatNumber(const formats::ReservationRecord& record) { return record.flat - '0'; }
inline char FlatCharacter(int flat) { return char('0' + flat); }

}  // namespace reservations
