#include "reservations/table_messages.h"

#include <algorithm>

#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

namespace reservations {

void TellInCentredWindow(toolkit::Toolkit& tk, uint8_t y1, uint8_t y2, std::initializer_list<MessageLine> lines,
                         bool beep, size_t minWidth) {
  using namespace toolkit;
  uint8_t attribute = GetAttribute(tk);
  size_t width = minWidth;
  for (const MessageLine& line : lines) width = std::max(width, line.text.size());
  uint8_t column = OpenCentredWindow(tk, uint8_t(width), y1, y2, 2, ColourTable[kLightRed], ColourTable[kBlue],
                                     GetPage(tk));
  UseColour(tk, kLightRed);
  UseBackgroundColour(tk, kBlue);
  for (const MessageLine& line : lines) WriteAt(tk, column, line.row, line.text);
  if (beep) Beep(tk);
  WaitForKey(tk);
  CloseWindow(tk);
  SetAttribute(tk, attribute);
}

}  // namespace reservations
