// Number texts and small helpers of the screens.
#include <algorithm>
#include <string>

#include "toolkit/screen.h"

namespace toolkit {

std::string NumberToText(int32_t value, int width) {
  std::string digits = std::to_string(value);
  if (int(digits.size()) < width) digits.insert(0, size_t(width) - digits.size(), ' ');
  return digits;
}

std::string NumberToZeroPaddedText(int32_t value, int digits) {
  // The zeros go between the sign and the digits, so a negative value still reads as a number.
  std::string magnitude = std::to_string(value < 0 ? -int64_t(value) : int64_t(value));
  if (int(magnitude.size()) < digits) magnitude.insert(0, size_t(digits) - magnitude.size(), '0');
  return value < 0 ? "-" + magnitude : magnitude;
}

int32_t LongMax(int32_t a, int32_t b) { return b >= a ? b : a; }

size_t LongerLength(std::string_view text1, std::string_view text2) {
  return std::max(text1.size(), text2.size());
}

}  // namespace toolkit
