/*
 * Packs one finished stay into a fixed record of 55 bytes and unpacks it again. Both directions
 * share the same offsets, so a change to the layout must be made in both or stored records are
 * misread.
 */
#include "formats/year_end_format.h"

#include <algorithm>

#include "formats/fields.h"

namespace formats {
namespace {

// The private offsets close up with the public ones: 52 + 1 gives 53, and the two bytes of the
// amount end at 55.
constexpr size_t kArrivalAt = 0;
constexpr size_t kDepartureAt = 5;
constexpr size_t kFlatAt = 52;
constexpr size_t kAmountAt = 53;

}  // namespace

YearEndBytes EncodeYearEnd(const YearEndRecord& record) {
  // Zeroed first, so a byte that no field writes is stored as 0.
  YearEndBytes bytes{};
  const DateBytes arrival = EncodeDate(record.arrival), departure = EncodeDate(record.departure);
  std::copy(arrival.begin(), arrival.end(), bytes.begin() + kArrivalAt);
  std::copy(departure.begin(), departure.end(), bytes.begin() + kDepartureAt);
  PutText(std::span(bytes).subspan(kYearEndCustomerNumberAt, kYearEndTextField), record.customerNumber);
  PutText(std::span(bytes).subspan(kYearEndSurnameAt, kYearEndTextField), record.surname);
  bytes[kFlatAt] = uint8_t(record.flat);
  PutWord(bytes, kAmountAt, record.amount);
  return bytes;
}

YearEndRecord DecodeYearEnd(std::span<const uint8_t, kYearEndRecordSize> bytes) {
  YearEndRecord record;
  record.arrival = DecodeDate(bytes.subspan<kArrivalAt, kDateRecordSize>());
  record.departure = DecodeDate(bytes.subspan<kDepartureAt, kDateRecordSize>());
  record.customerNumber = GetText(bytes.subspan(kYearEndCustomerNumberAt, kYearEndTextField));
  record.surname = GetText(bytes.subspan(kYearEndSurnameAt, kYearEndTextField));
  record.flat = char(bytes[kFlatAt]);
  record.amount = GetWord(bytes, kAmountAt);
  return record;
}

}  // namespace formats
