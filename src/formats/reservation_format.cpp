#include "formats/reservation_format.h"

#include <algorithm>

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

// Decoded where it is read: a list of ten thousand stays is read at every start.
DateRecord GetDate(std::span<const uint8_t, kReservationRecordSize> bytes, size_t at) {
  const uint8_t* stored = bytes.data() + at;
  if (stored[0] != 0) return DateRecord{stored[0], stored[1], stored[2], uint16_t(stored[3] | stored[4] << 8)};
  // Without a day it is no date in either layout: kept empty, so that the saved file reads back
  // as the same record instead of moving its bytes once more.
  if (stored[1] == 0) return DateRecord{};
  return DateRecord{stored[1], stored[2], 0, uint16_t(stored[3] | stored[4] << 8)};
}

std::string Text(const uint8_t* field, size_t room) {
  const char* text = reinterpret_cast<const char*>(field + 1);
  return std::string(text, text + std::min<size_t>(field[0], room));
}

uint16_t Word(const uint8_t* bytes) { return uint16_t(bytes[0] | bytes[1] << 8); }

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
  // Every field made in its place in the record returned.
  const uint8_t* b = bytes.data();
  return ReservationRecord{Text(b + kCustomerNumberAt, kCustomerNumberLength),
                           Text(b + kSurnameAt, kSurnameLength),
                           GetDate(bytes, kArrivalAt),
                           GetDate(bytes, kDepartureAt),
                           char(b[kPAt]),
                           char(b[kFlatAt]),
                           Word(b + kPriceAt),
                           Word(b + kExtraAmountAt),
                           GetDate(bytes, kReservationLetterAt),
                           GetDate(bytes, kConfirmationLetterAt),
                           GetDate(bytes, kInvoiceAt),
                           char(b[kArrivedAt])};
}

}  // namespace formats
