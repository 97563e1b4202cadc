// The message windows of the reservation table and its actions.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "toolkit/toolkit.h"

namespace reservations {

struct MessageLine {
  uint8_t row;
  std::string_view text;
};

// A centred window, double frame, light red on blue, over rows y1..y2 and as wide as the longest
// line (at least `minWidth`); waits for a key and closes. The attribute is as before afterwards.
void TellInCentredWindow(toolkit::Toolkit& tk, uint8_t y1, uint8_t y2, std::initializer_list<MessageLine> lines,
                         bool beep, size_t minWidth = 0);

}  // namespace reservations
