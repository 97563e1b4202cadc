// All stays of all flats in memory: one list ordered by arrival, read from the reservation file at
// start and written back on saving. The list owns its records.
#pragma once

#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>

#include "pc/dos_files.h"
#include "pc/failure.h"
#include "reservations/reservation_record.h"
#include "toolkit/toolkit.h"

namespace reservations {

// Like a head pointer, the list lends out its records as they are: a const list still gives
// records that can be changed in place, but never a change of the list's order or membership.
struct ReservationList {
  std::unique_ptr<ReservationRecord> head;

  ReservationList() = default;
  ReservationList(ReservationList&& other) noexcept = default;
  ReservationList& operator=(ReservationList&& other) noexcept;
  ~ReservationList();

  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ReservationRecord;
    using difference_type = std::ptrdiff_t;
    using pointer = ReservationRecord*;
    using reference = ReservationRecord&;

    Iterator() = default;
    explicit Iterator(ReservationRecord* record) : record_(record) {}
    ReservationRecord& operator*() const { return *record_; }
    ReservationRecord* operator->() const { return record_; }
    Iterator& operator++() {
      record_ = record_->next.owned.get();
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const Iterator&, const Iterator&) = default;

   private:
    ReservationRecord* record_ = nullptr;
  };

  Iterator begin() const { return Iterator(head.get()); }
  Iterator end() const { return Iterator(); }
  bool empty() const { return head == nullptr; }
};

// The list of a reservation file's bytes in file order. A trailing piece shorter than a record is
// no record and is left out.
ReservationList ReservationsFromBytes(std::string_view bytes);
// The list of the file; a missing file gives an empty list. A failing read ends the program with
// the run-time error of the failure.
ReservationList LoadReservations(pc::DosFiles& files, std::string_view fileName);

// Replaces the file by the records in list order. The new contents are written beside the old
// file and reach the disk before they take its place, so a full disk or a crash leaves the old
// file as it was; a failure is answered as the run-time error of the failed write.
std::optional<pc::Failure> SaveReservations(pc::DosFiles& files, const ReservationList& list,
                                            std::string_view fileName);
// The same, answering the DOS code of a failure (0 after success), for a save offered again.
int TrySaveReservations(pc::DosFiles& files, const ReservationList& list, std::string_view fileName);

// Links the record in before the first record whose arrival is not earlier, so it stands before
// the records of the same arrival day. Returns the record in its place.
ReservationRecord& InsertSorted(ReservationList& list, std::unique_ptr<ReservationRecord> record,
                                uint16_t baseYear);

ReservationRecord* NextInFlat(const ReservationRecord& record, int flat);
ReservationRecord* FirstInFlat(const ReservationList& list, int flat);
// A record of the list, or the failure that there is none.
struct FoundRecord {
  ReservationRecord* record = nullptr;
  pc::Failure failure;
  explicit operator bool() const { return record != nullptr; }
};
// The record of the same flat directly before this one, or the record itself when it is the first
// of its flat. A record that is not in the list is the internal error "Internal error (100) in
// GetLast." with exit code 100.
FoundRecord GetLast(const ReservationList& list, const ReservationRecord& record);

// Takes the record out of the list and hands it to the caller, who releases it or links it in
// again; nothing when the record is not in the list.
std::unique_ptr<ReservationRecord> UnlinkRecord(ReservationList& list, const ReservationRecord& record);

// True when the stay of the record is refused: a departure not after the arrival, or an overlap
// with another stay in the same flat. The user is told why in a window. `changing` is the stored
// record the tested one is a changed copy of: it is not held against its own new dates, while
// every other stay is, the customer's other stays too. Nothing is skipped for a new stay or a move.
bool StayConflicts(toolkit::Toolkit& tk, const ReservationList& list, const ReservationRecord& record,
                   const ReservationRecord* changing, uint16_t baseYear);

}  // namespace reservations
