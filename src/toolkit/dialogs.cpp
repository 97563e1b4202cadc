/*
 * Shows dialogs described as data: the window is opened, its lines are written, and a key, a
 * choice or a line of text is read while it stands. ShowMessage, AskChoice and AskLine each hold
 * an OpenDialog as a local object, so the window lasts until they return. AskYesNo builds on
 * AskChoice.
 */
#include "toolkit/dialogs.h"

#include <algorithm>

namespace toolkit {
namespace {

ScopedWindow WindowOf(Toolkit& tk, const Dialog& dialog) {
  const DialogPlace& p = dialog.place;
  // A right edge other than 0 means fixed corners; `minWidth` and the line lengths then play no
  // part.
  if (p.right != 0) return ScopedWindow(tk, p.left, p.top, p.right, p.bottom, dialog.frame);
  size_t width = p.minWidth;
  // Only inside lines widen the window, as the others are placed by screen coordinates. Their
  // offset counts too: column 2 with 10 characters needs 12.
  for (const DialogLine& line : dialog.lines)
    if (line.place == DialogLine::Place::kInside) width = std::max(width, line.column + line.text.size());
  return ScopedWindow::Centred(tk, uint8_t(width), p.top, p.bottom, dialog.frame);
}

}  // namespace

ScopedWindow::ScopedWindow(Toolkit& tk, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, const WindowFrame& frame)
    : tk_(&tk), column_(uint8_t(std::min(x1, x2) + 1)) {
  OpenWindow(tk, x1, y1, x2, y2, frame.style, frame.foreground, frame.background, GetPage(tk));
}

ScopedWindow ScopedWindow::Centred(Toolkit& tk, uint8_t width, uint8_t y1, uint8_t y2, const WindowFrame& frame) {
  return ScopedWindow(tk, OpenCentredWindow(tk, width, y1, y2, frame.style, frame.foreground, frame.background,
                                            GetPage(tk)));
}

ScopedWindow::ScopedWindow(ScopedWindow&& other) noexcept
    : tk_(other.tk_), column_(other.column_), open_(other.open_), exceptions_(other.exceptions_) {
  // The window now belongs to the new object; without this both would close it, and the second
  // call would hit another window.
  other.open_ = false;
}

void ScopedWindow::Close() {
  if (!open_) return;
  // Cleared first, so that a repeated Close does nothing.
  open_ = false;
  CloseWindow(*tk_);
}

OpenDialog::OpenDialog(Toolkit& tk, const Dialog& dialog) : attribute_(tk), window_(WindowOf(tk, dialog)) {
  for (const DialogLine& line : dialog.lines) {
    if (dialog.background >= 0) UseBackgroundColour(tk, uint8_t(dialog.background));
    // The line's own colour goes before the dialog's. If both are negative, the colour set last
    // stays, even that of an earlier line.
    const int colour = line.colour >= 0 ? line.colour : dialog.colour;
    if (colour >= 0) UseColour(tk, uint8_t(colour));
    switch (line.place) {
      case DialogLine::Place::kInside: WriteAt(tk, uint8_t(window_.column() + line.column), line.row, line.text); break;
      case DialogLine::Place::kCentred: WriteCentred(tk, line.column, line.row, line.text); break;
      case DialogLine::Place::kAt: WriteAt(tk, line.column, line.row, line.text); break;
    }
  }
  // Sets the dialog's colours again after the last line, so that what is typed afterwards does not
  // take on that line's own colour.
  if (dialog.background >= 0) UseBackgroundColour(tk, uint8_t(dialog.background));
  if (dialog.colour >= 0) UseColour(tk, uint8_t(dialog.colour));
  if (dialog.beep) Beep(tk);
}

void ShowMessage(Toolkit& tk, const Dialog& dialog) {
  OpenDialog open(tk, dialog);
  WaitForKey(tk);
}

uint8_t AskChoice(Toolkit& tk, const Dialog& dialog, uint8_t x, uint8_t y, std::string_view answers,
                  AnswerReading reading) {
  OpenDialog open(tk, dialog);
  // With kCursorStays the cursor is left where it is, and `y` is ignored.
  if (x != kCursorStays) GotoXY(tk, x, y);
  return reading == AnswerReading::kWithSearch ? ReadAllowedKey(tk, Characters(answers))
                                               : ReadAllowedKeyNoSearch(tk, Characters(answers));
}

bool AskYesNo(Toolkit& tk, const Dialog& dialog, uint8_t x, uint8_t y, AnswerReading reading) {
  const uint8_t answer = AskChoice(tk, dialog, x, y, "jJnN", reading);
  // Both cases of the letter are allowed as answers, so both have to be tested here.
  return answer == 'j' || answer == 'J';
}

// `text` is a copy that serves as the starting value and is edited in place; the caller's own
// string stays unchanged.
std::string AskLine(Toolkit& tk, const Dialog& dialog, uint8_t x, uint8_t y, std::string text, uint8_t maxLength) {
  OpenDialog open(tk, dialog);
  GotoXY(tk, x, y);
  EditLine(tk, text, true, maxLength);
  return text;
}

}  // namespace toolkit
