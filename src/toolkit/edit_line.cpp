// The line editor: typing overwrites, Ins opens a gap, Enter, Tab and Esc end the input.
#include <algorithm>

#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

namespace toolkit {

// Edits the string and its picture on the screen together, from the cursor position found on
// entry. Each round of the loop reads a key, changes the string and repaints the field or moves
// the cursor. It keeps p between 1 and text.size() + 1, so inserting, erasing and overwriting stay
// inside the string. Enter, Tab and Esc leave the loop, and only Esc brings back the text as it
// was given.
void EditLine(Toolkit& tk, std::string& text, bool showExisting, uint8_t maxLength) {
  const std::string original = text;
  const DisplayRecord& d = CurrentDisplay(tk);
  const int columns = d.columns, rows = d.rows;
  auto cursor = [&] { return WhereX(tk) + WhereY(tk) * columns; };
  auto place = [&](int position) {
    position = std::clamp(position, 0, rows * columns - 1);
    GotoXY(tk, uint8_t(position % columns), uint8_t(position / columns));
  };

  if (showExisting) {
    if (text.size() > maxLength) text.resize(maxLength);
    WriteAt(tk, WhereX(tk), WhereY(tk), text);
  } else {
    text.clear();
  }
  // Positions count cells of the whole screen, so a field may run on into the next row.
  int start = cursor();
  size_t p = 1;  // the character under the cursor, from 1
  auto rewrite = [&](bool trailingSpace) {
    int from = std::max(start, 0);
    WriteAt(tk, uint8_t(from % columns), uint8_t(from / columns), trailingSpace ? text + ' ' : text);
  };

  uint8_t c;
  for (;;) {
    c = ReadKey(tk);
    // An extended key arrives as 0 and then its scan code; left unread, the scan code would be
    // taken for a typed character.
    uint8_t extended = c == 0 ? ReadKey(tk) : 0;
    if (c == key::kEnter || c == key::kTab || c == key::kEsc) break;
    if (c == key::kBackspace) {
      if (p > 1) {
        --p;
        if (p <= text.size()) text.erase(p - 1, 1);
        // The extra space blanks the cell that the last character left when the text became
        // shorter.
        rewrite(true);
        place(start + int(p) - 1);
      }
    } else if (c >= 32) {
      if (p <= maxLength) {
        if (p <= text.size())
          text[p - 1] = char(c);
        else
          text += char(c);
        WriteText(tk, std::string(1, char(c)));
        ++p;
        // With 80 columns and 25 rows, a field from cell 1995 whose fifth character scrolls the
        // screen has the cursor at 1920 and p at 6, so its start becomes 1915, one row higher.
        start = cursor() - int(p - 1);  // the screen may have scrolled under the field
      }
    } else if (c == 0) {
      switch (extended) {
        case key::kDelete:
          if (p <= text.size()) text.erase(p - 1, 1);
          rewrite(true);
          break;
        case key::kInsert:
          if (text.size() < maxLength) {
            text.insert(p - 1, 1, ' ');
            rewrite(false);
          }
          break;
        case key::kHome:
          p = 1;
          place(start);
          break;
        case key::kEnd:
          p = text.size() + 1;
          place(start + int(text.size()));
          break;
        case key::kLeft:
          if (p > 1) {
            --p;
            place(start + int(p) - 1);
          }
          break;
        case key::kRight:
          if (text.size() >= p) {
            ++p;
            place(start + int(p) - 1);
          }
          break;
        default: break;
      }
    }
  }

  if (c == key::kEnter) {
    int row = WhereY(tk);
    if (row + 1 >= rows) {
      ScrollRegion(tk, 0, 0, uint8_t(columns - 1), uint8_t(rows - 1), 1);
      GotoXY(tk, 0, uint8_t(rows - 1));
    } else {
      GotoXY(tk, 0, uint8_t(row + 1));
    }
  } else if (c == key::kEsc) {
    // This also undoes the cut to maxLength or the clearing on entry.
    text = original;
  }
}

}  // namespace toolkit
