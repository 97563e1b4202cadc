// Arbitrary bytes as a reservation file: every whole record decodes, walking the flats of the list
// they make finds each record, and what is encoded decodes and encodes again to the same bytes.
#include <cstdint>
#include <iterator>
#include <string_view>

#include "formats/reservation_format.h"
#include "reservations/reservation_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const reservations::ReservationList list =
      reservations::ReservationsFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  if (size_t(std::distance(list.begin(), list.end())) != size / formats::kReservationRecordSize) __builtin_trap();
  for (int flat = 1; flat <= 9; ++flat)
    for (auto* r = reservations::FirstInFlat(list, flat); r; r = reservations::NextInFlat(*r, flat))
      if (!reservations::GetLast(list, *r)) __builtin_trap();  // a record of the list is always found
  for (const reservations::ReservationRecord& record : list) {
    const formats::ReservationBytes written = formats::EncodeReservation(record);
    if (written[74] | written[75] | written[76] | written[77]) __builtin_trap();
    if (formats::EncodeReservation(formats::DecodeReservation(written)) != written) __builtin_trap();
  }
  return 0;
}
