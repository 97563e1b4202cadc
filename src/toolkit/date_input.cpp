// The date input field: only a real calendar date or Esc leaves it.
#include "toolkit/dates.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

namespace toolkit {

DateRecord DateInput(Toolkit& tk, const DateRecord& date) {
  const uint8_t x = WhereX(tk), y = WhereY(tk);
  std::string text;
  if (date.day != 0)
    text = FormatDate(date, 4);
  else
    WriteAt(tk, x, y, std::string(10, ' '));
  for (;;) {
    GotoXY(tk, x, y);
    EditLine(tk, text, true, 10);
    if (LastKey(tk).character == key::kEsc) return date;
    DateRecord entered = ParseDate(text);
    if (IsValidDate(entered)) return entered;
  }
}

}  // namespace toolkit
