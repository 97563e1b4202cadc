/*
 * Turns rows and texts into a dialog without left or right edge, so that ShowMessage centres the
 * window and takes its width from the longest line or `minWidth`.
 */
#include "reservations/table_messages.h"

#include <string>

#include "toolkit/dialogs.h"

namespace reservations {

void TellInCentredWindow(toolkit::Toolkit& tk, uint8_t y1, uint8_t y2, std::initializer_list<MessageLine> lines,
                         bool beep, size_t minWidth) {
  toolkit::Dialog dialog;
  dialog.place = {y1, y2, minWidth};
  for (const MessageLine& line : lines) dialog.lines.push_back(toolkit::DialogLine::Inside(line.row, std::string(line.text)));
  dialog.beep = beep;
  toolkit::ShowMessage(tk, dialog);
}

}  // namespace reservations
