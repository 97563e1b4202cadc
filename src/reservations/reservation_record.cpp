#include "reservations/reservation_record.h"

#include <algorithm>

namespace reservations {
namespace {

// Byte offsets of the stored record.
constexpr size_t kCustomerNumberAt = 0;
constexpr size_t kSurnameAt = 21;
constexpr size_t kArrivalAt = 42;
constexpr size_t kDepartureAt = 47;
constexpr size_t kPAt = 52;
constexpr size_t kFlatAt = 53;
constexpr size_t kPriceAt = 54;
constexpr size_t kExtraAmountAt = 56;
constexpr size_t kReservationLetterAt = 58;
constexpr size_t kConfirmationLetterAt = 63;
constexpr size_t kInvoiceAt = 68;
constexpr size_t kArrivedAt = 73;
// 74..77: the link, zeros in the file.

void WriteText(std::string_view text, size_t capacity, uint8_t* at) {
  size_t length = std::min(text.size(), capacity);
  at[0] = uint8_t(length);
  std::copy_n(text.begin(), length, at + 1);
}

std::string ReadText(const uint8_t* at, size_t capacity) {
  size_t length = std::min<size_t>(at[0], capacity);
  return std::string(reinterpret_cast<const char*>(at + 1), length);
}

void WriteWord(uint16_t value, uint8_t* at) {
  at[0] = uint8_t(value);
  at[1] = uint8_t(value >> 8);
}

uint16_t ReadWord(const uint8_t* at) { return uint16_t(at[0] | (at[1] << 8)); }

// Older files kept day and month one byte later, behind a leading 0.
DateRecord ReadStoredDate(const uint8_t* at) {
  if (at[0] != 0) return toolkit::ReadDateRecord(at);
  uint8_t moved[toolkit::kDateRecordSize] = {at[1], at[2], 0, at[3], at[4]};
  // Without a day it is no date in either layout: kept empty, so that the saved file reads back
  // as the same record instead of moving its bytes once more.
  if (moved[0] == 0) return DateRecord{};
  return toolkit::ReadDateRecord(moved);
}

}  // namespace

ReservationBytes WriteReservationRecord(const ReservationRecord& record) {
  ReservationBytes bytes{};
  WriteText(record.customerNumber, kCustomerNumberLength, &bytes[kCustomerNumberAt]);
  WriteText(record.surname, kSurnameLength, &bytes[kSurnameAt]);
  toolkit::WriteDateRecord(record.arrival, &bytes[kArrivalAt]);
  toolkit::WriteDateRecord(record.departure, &bytes[kDepartureAt]);
  bytes[kPAt] = uint8_t(record.p);
  bytes[kFlatAt] = uint8_t(record.flat);
  WriteWord(record.price, &bytes[kPriceAt]);
  WriteWord(record.extraAmount, &bytes[kExtraAmountAt]);
  toolkit::WriteDateRecord(record.reservationLetterDate, &bytes[kReservationLetterAt]);
  toolkit::WriteDateRecord(record.confirmationLetterDate, &bytes[kConfirmationLetterAt]);
  toolkit::WriteDateRecord(record.invoiceDate, &bytes[kInvoiceAt]);
  bytes[kArrivedAt] = uint8_t(record.arrived);
  return bytes;
}

ReservationRecord ReadReservationRecord(std::span<const uint8_t, kReservationRecordSize> bytes) {
  ReservationRecord record;
  record.customerNumber = ReadText(&bytes[kCustomerNumberAt], kCustomerNumberLength);
  record.surname = ReadText(&bytes[kSurnameAt], kSurnameLength);
  record.arrival = ReadStoredDate(&bytes[kArrivalAt]);
  record.departure = ReadStoredDate(&bytes[kDepartureAt]);
  record.p = char(bytes[kPAt]);
  record.flat = char(bytes[kFlatAt]);
  record.price = ReadWord(&bytes[kPriceAt]);
  record.extraAmount = ReadWord(&bytes[kExtraAmountAt]);
  record.reservationLetterDate = ReadStoredDate(&bytes[kReservationLetterAt]);
  record.confirmationLetterDate = ReadStoredDate(&bytes[kConfirmationLetterAt]);
  record.invoiceDate = ReadStoredDate(&bytes[kInvoiceAt]);
  record.arrived = char(bytes[kArrivedAt]);
  return record;
}

}  // namespace reservations
