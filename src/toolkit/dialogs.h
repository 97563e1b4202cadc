// The dialog layer: a message window, a j/n question, a choice and an input line, each given its
// texts, place, frame, colours and accepted answers, and the scoped objects under them that put
// the text attribute back and close a window on every way out of their scope. An exception that
// passes through is the end of the program (or of a test's run): the screen then stays as the user
// saw it, with the window open, as the program has always left it.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/dialogs.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

namespace toolkit {

// The text attribute as it was when the scope began, set again when it ends.
class KeptAttribute {
 public:
  explicit KeptAttribute(Toolkit& tk) : tk_(tk), attribute_(GetAttribute(tk)) {}
  ~KeptAttribute() {
    if (std::uncaught_exceptions() <= exceptions_) SetAttribute(tk_, attribute_);
  }
  KeptAttribute(const KeptAttribute&) = delete;
  KeptAttribute& operator=(const KeptAttribute&) = delete;

 private:
  Toolkit& tk_;
  uint8_t attribute_;
  int exceptions_ = std::uncaught_exceptions();
};

// A window's frame: the style of FrameStyle and its colours as attribute values (ColourTable[i]).
struct WindowFrame {
  uint8_t style = 2;
  uint8_t foreground = ColourTable[kLightRed];
  uint8_t background = ColourTable[kBlue];
};

// A window open for the scope, on the current page; closed when the scope ends unless Close was
// called before.
class ScopedWindow {
 public:
  ScopedWindow(Toolkit& tk, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, const WindowFrame& frame);
  // Centred over rows y1..y2, `width` columns inside.
  static ScopedWindow Centred(Toolkit& tk, uint8_t width, uint8_t y1, uint8_t y2, const WindowFrame& frame);
  ~ScopedWindow() {
    if (std::uncaught_exceptions() <= exceptions_) Close();
  }
  ScopedWindow(ScopedWindow&& other) noexcept;
  ScopedWindow(const ScopedWindow&) = delete;
  ScopedWindow& operator=(const ScopedWindow&) = delete;
  ScopedWindow& operator=(ScopedWindow&&) = delete;

  uint8_t column() const { return column_; }  // the first column inside
  void Close();

 private:
  ScopedWindow(Toolkit& tk, uint8_t column) : tk_(&tk), column_(column) {}
  Toolkit* tk_;
  uint8_t column_;
  bool open_ = true;
  int exceptions_ = std::uncaught_exceptions();
};

// One line of a dialog: at the window's first inside column, centred (on column 40 unless told
// otherwise), or at a column of its own; in the dialog's text colour unless it has its own (a colour index).
struct DialogLine {
  enum class Place : uint8_t { kInside, kCentred, kAt };
  uint8_t row = 0;
  std::string text;
  Place place = Place::kInside;
  uint8_t column = 0;        // for kAt; for kInside the columns left free before the text; for
                             // kCentred the column it is centred on

  int colour = -1;           // a colour index, or -1 for the dialog's
  static DialogLine Inside(uint8_t row, std::string text, int colour = -1, uint8_t indent = 0) {
    return {row, std::move(text), Place::kInside, indent, colour};
  }
  static DialogLine Centred(uint8_t row, std::string text, int colour = -1, uint8_t centre = 40) {
    return {row, std::move(text), Place::kCentred, centre, colour};
  }
  static DialogLine At(uint8_t column, uint8_t row, std::string text, int colour = -1) {
    return {row, std::move(text), Place::kAt, column, colour};
  }
};

// Where a dialog's window is: centred over rows top..bottom and as wide as its longest inside
// line (at least minWidth), or at the columns left..right when right is not 0.
struct DialogPlace {
  uint8_t top = 0, bottom = 0;
  size_t minWidth = 0;
  uint8_t left = 0, right = 0;
};

struct Dialog {
  DialogPlace place;
  WindowFrame frame;
  int colour = kLightRed;         // colour indexes of the text; -1 keeps the current one
  int background = kBlue;
  std::vector<DialogLine> lines;
  bool beep = false;              // before the answer is read
};

// The dialog's window, open for the scope, with its lines written in its colours (the attribute
// stays theirs until the scope ends).
class OpenDialog {
 public:
  OpenDialog(Toolkit& tk, const Dialog& dialog);
  uint8_t column() const { return window_.column(); }
  void Close() { window_.Close(); }

 private:
  KeptAttribute attribute_;
  ScopedWindow window_;
};

// The message: shown until a key is pressed, then closed.
void ShowMessage(Toolkit& tk, const Dialog& dialog);

// How a question reads its answer: keys and mouse clicks, or keys with the search keys of
// ReadKeyWithSearch.
enum class AnswerReading : uint8_t { kKeysAndClicks, kWithSearch };

// The x of a question whose cursor stays where it is.
inline constexpr uint8_t kCursorStays = 0xFF;

// The question: the cursor at (x, y), one of `answers` read; the key given (as typed).
uint8_t AskChoice(Toolkit& tk, const Dialog& dialog, uint8_t x, uint8_t y, std::string_view answers,
                  AnswerReading reading = AnswerReading::kKeysAndClicks);

// A j/n question: true for "j" or "J", false for "n" or "N".
bool AskYesNo(Toolkit& tk, const Dialog& dialog, uint8_t x, uint8_t y,
              AnswerReading reading = AnswerReading::kKeysAndClicks);

// An input line at (x, y) of at most maxLength characters, starting from `text`; the text as
// edited. The key that ended the input is read afterwards with LastKey.
std::string AskLine(Toolkit& tk, const Dialog& dialog, uint8_t x, uint8_t y, std::string text, uint8_t maxLength);

}  // namespace toolkit
