/*
 * Builds, orders, searches and writes the singly linked chain of stays. Loading appends records in
 * file order without sorting, so the arrival order that InsertSorted relies on must already be in
 * the file. Insertion and removal work on the owning link itself, which makes the head and an
 * inner record the same case. NextInFlat and FirstInFlat show the shared chain as the list of one
 * flat, and GetLast walks them from the front because a record has no link back.
 */
#include "reservations/reservation_list.h"

#include <algorithm>
#include <optional>
#include <string>

#include "pc/dos_files.h"
#include "pc/pc.h"

namespace reservations {
namespace {

// Releases a chain one record after the other: a season's list freed recursively would take one
// stack frame per record.
void ReleaseChain(std::unique_ptr<ReservationRecord> record) {
  while (record) record = std::move(record->next.owned);
}

// The link that points at the record: the head, or the next field of its predecessor.
std::unique_ptr<ReservationRecord>* LinkTo(ReservationList& list, const ReservationRecord& record) {
  for (std::unique_ptr<ReservationRecord>* link = &list.head; *link; link = &(*link)->next.owned) {
    if (link->get() == &record) return link;
  }
  return nullptr;
}

}  // namespace

ReservationList& ReservationList::operator=(ReservationList&& other) noexcept {
  if (this != &other) {
    // The old chain is released iteratively before the new head arrives; a plain move into head
    // would free it recursively.
    ReleaseChain(std::move(head));
    head = std::move(other.head);
  }
  return *this;
}

ReservationList::~ReservationList() { ReleaseChain(std::move(head)); }

ReservationList ReservationsFromBytes(std::string_view contents) {
  ReservationList list;
  // Points at the empty link where the next record belongs, so appending needs no walk through the
  // list.
  std::unique_ptr<ReservationRecord>* tail = &list.head;
  const auto* bytes = reinterpret_cast<const uint8_t*>(contents.data());
  constexpr size_t kSize = formats::kReservationRecordSize;
  for (size_t offset = 0; offset + kSize <= contents.size(); offset += kSize) {
    *tail = std::make_unique<ReservationRecord>(std::span<const uint8_t, kSize>(bytes + offset, kSize));
    tail = &(*tail)->next.owned;
  }
  return list;
}

ReservationList LoadReservations(pc::DosFiles& files, std::string_view fileName) {
  std::optional<std::string> contents = files.ReadIfPresent(fileName);
  return contents ? ReservationsFromBytes(*contents) : ReservationList();
}

int TrySaveReservations(pc::DosFiles& files, const ReservationList& list, std::string_view fileName) {
  std::string contents;
  for (const ReservationRecord& record : list) {
    formats::ReservationBytes bytes = formats::EncodeReservation(record);
    contents.append(bytes.begin(), bytes.end());
  }
  return files.TryReplace(fileName, contents);
}

std::optional<pc::Failure> SaveReservations(pc::DosFiles& files, const ReservationList& list,
                                            std::string_view fileName) {
  if (int code = TrySaveReservations(files, list, fileName); code != 0)
    return pc::Failure::FileOperation(code, "write", files.NameForMessages(fileName));
  return std::nullopt;
}

ReservationRecord& InsertSorted(ReservationList& list, std::unique_ptr<ReservationRecord> record,
                                uint16_t baseYear) {
  int32_t key = toolkit::DayKey(record->arrival, baseYear);
  std::unique_ptr<ReservationRecord>* link = &list.head;
  while (*link && toolkit::DayKey((*link)->arrival, baseYear) < key) link = &(*link)->next.owned;
  // The owned pointers are moved one by one, since assigning a whole NextRecord leaves the link as
  // it was. The rest of the chain must hang on the new record before the link is overwritten.
  record->next.owned = std::move(*link);
  *link = std::move(record);
  return **link;
}

ReservationRecord* NextInFlat(const ReservationRecord& record, int flat) {
  ReservationRecord* next = record.next.owned.get();
  while (next && FlatNumber(*next) != flat) next = next->next.owned.get();
  return next;
}

ReservationRecord* FirstInFlat(const ReservationList& list, int flat) {
  ReservationRecord* first = list.head.get();
  // NextInFlat starts behind the record it is given, so the head has to be tested here.
  if (first && FlatNumber(*first) != flat) first = NextInFlat(*first, flat);
  return first;
}

FoundRecord GetLast(const ReservationList& list, const ReservationRecord& record) {
  int flat = FlatNumber(record);
  ReservationRecord* previous = FirstInFlat(list, flat);
  if (previous == &record) return {previous, {}};
  // With stays in flats 1, 2, 1, the third record gets the first: the stay in flat 2 is passed
  // over. A flat without stays skips the loop and ends in the failure.
  for (ReservationRecord* current = previous; current; current = NextInFlat(*current, flat)) {
    if (current == &record) return {previous, {}};
    previous = current;
  }
  return {nullptr, pc::Failure::InternalError(100, "Internal error (100) in GetLast.\r\n")};
}

std::unique_ptr<ReservationRecord> UnlinkRecord(ReservationList& list, const ReservationRecord& record) {
  std::unique_ptr<ReservationRecord>* link = LinkTo(list, record);
  if (link == nullptr) return nullptr;
  // The record leaves its link first, then its successor takes the place. The record returned owns
  // no successor, so releasing it frees just this one stay.
  std::unique_ptr<ReservationRecord> unlinked = std::move(*link);
  *link = std::move(unlinked->next.owned);
  return unlinked;
}

}  // namespace reservations
