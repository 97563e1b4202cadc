/*
 * Checks that the next link belongs to a record's place in a list and not to its data: decoding
 * and copying give a record linked nowhere, while assignment takes over the data and leaves the
 * target's own link alone.
 */
#include "reservations/reservation_record.h"

#include <gtest/gtest.h>

#include <memory>

#include "formats/reservation_format.h"

namespace reservations {
namespace {

ReservationRecord StoredRecord() {
  ReservationRecord r;
  r.customerNumber = "4711";
  r.flat = '2';
  r.price = 45;
  return r;
}

TEST(ReservationRecord, ANodeOfAStoredRecordIsLinkedNowhere) {
  ReservationRecord r(formats::DecodeReservation(formats::EncodeReservation(StoredRecord())));
  EXPECT_EQ(r.customerNumber, "4711");
  EXPECT_EQ(FlatNumber(r), 2);
  EXPECT_EQ(r.next.owned, nullptr);
}

TEST(ReservationRecord, CopyIsLinkedNowhereAndAssignmentKeepsTheLink) {
  ReservationRecord first = StoredRecord();
  first.next.owned = std::make_unique<ReservationRecord>(StoredRecord());
  ReservationRecord* second = first.next.owned.get();

  ReservationRecord copy = first;
  EXPECT_EQ(copy.next.owned, nullptr);
  EXPECT_EQ(copy.customerNumber, "4711");

  ReservationRecord changed = StoredRecord();
  changed.price = 99;
  // If the link were assigned too, the empty one of changed would replace it and free the second
  // record.
  first = changed;
  EXPECT_EQ(first.price, 99);
  EXPECT_EQ(first.next.owned.get(), second);
}

}  // namespace
}  // namespace reservations
