#include "formats/date_format.h"

namespace formats {

DateRecord DecodeDate(std::span<const uint8_t, kDateRecordSize> bytes) {
  return DateRecord{bytes[0], bytes[1], bytes[2], uint16_t(bytes[3] | bytes[4] << 8)};
}

DateBytes EncodeDate(const DateRecord& date) {
  return DateBytes{date.day, date.month, date.unused, uint8_t(date.year & 0xFF), uint8_t(date.year >> 8)};
}

}  // namespace formats
