#include "formats/reservation_format.h"

#include "formats/fields.h"

namespace formats {
namespace {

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

DateRecord GetDate(std::span<const uint8_t, kReservationRecordSize> bytes, size_t at) {
  auto stored = bytes.subspan(at).first<kDateRecordSize>();
  if (stored[0] != 0) return DecodeDate(stored);
  // Without a day it is no date in either layout: kept empty, so that the saved file reads back
  // as the same record instead of moving its bytes once more.
  if (stored[1] == 0) return DateRecord{};
  return DecodeDate(DateBytes{stored[1], stored[2], 0, stored[3], stored[4]});
}

void PutDate(ReservationBytes& bytes, size_t at, const DateRecord& date) {
  DateBytes stored = EncodeDate(date);
  std::copy(stored.begin(), stored.end(), bytes.begin() + at);
}

}  // namespace

ReservationBytes EncodeReservation(const ReservationRecord& record) {
  ReservationBytes bytes{};
  PutText(std::span(bytes).subspan(kCustomerNumberAt, kCustomerNumberLength + 1), record.customerNumber);
  PutText(std::span(bytes).subspan(kSurnameAt, kSurnameLength + 1), record.surname);
  PutDate(bytes, kArrivalAt, record.arrival);
  PutDate(bytes, kDepartureAt, record.departure);
  bytes[kPAt] = uint8_t(record.p);
  bytes[kFlatAt] = uint8_t(record.flat);
  PutWord(bytes, kPriceAt, record.price);
  PutWord(bytes, kExtraAmountAt, record.extraAmount);
  PutDate(bytes, kReservationLetterAt, record.reservationLetterDate);
  PutDate(bytes, kConfirmationLetterAt, record.confirmationLetterDate);
  PutDate(bytes, kInvoiceAt, record.invoiceDate);
  bytes[kArrivedAt] = uint8_t(record.arrived);
  return bytes;
}

ReservationRecord DecodeReservation(std::span<const uint8_t, kReservationRecordSize> bytes) {
  ReservationRecord record;
  record.customerNumber = GetText(bytes.subspan(kCustomerNumberAt, kCustomerNumberLength + 1));
  record.surname = GetText(bytes.subspan(kSurnameAt, kSurnameLength + 1));
  record.arrival = GetDate(bytes, kArrivalAt);
  record.departure = GetDate(bytes, kDepartureAt);
  record.p = char(bytes[kPAt]);
  record.flat = char(bytes[kFlatAt]);
  record.price = GetWord(bytes, kPriceAt);
  record.extraAmount = GetWord(bytes, kExtraAmountAt);
  record.reservationLetterDate = GetDate(bytes, kReservationLetterAt);
  record.confirmationLetterDate = GetDate(bytes, kConfirmationLetterAt);
  record.invoiceDate = GetDate(bytes, kInvoiceAt);
  record.arrived = char(bytes[kArrivedAt]);
  return record;
}

}  // namespace formats
