/*
 * Turns an 80 by 25 text screen into escape sequences by comparing it with a copy of what was sent
 * last. Render walks the cells row by row; for one that differs, MoveTo places the cursor, SetPen
 * sets the colours, and the glyph follows. Both helpers write nothing when the remembered terminal
 * state already fits, so a run of changed cells in one colour costs only its characters. That
 * memory holds only while the returned bytes reach the terminal in order; after any other output
 * that moves the cursor or changes colours or cells, Invalidate must come before the next Render.
 */
#include "pc/front/frame.h"

#include "pc/cp437.h"

namespace pc {
namespace {

// The PC's colour numbers (blue = 1, red = 4) in the terminal's order (red = 1, blue = 4).
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

}  // namespace

FrameRenderer::FrameRenderer(TerminalCapabilities caps) : caps_(std::move(caps)) {
  // All 256 glyphs are converted to UTF-8 once, so drawing a cell is a table lookup; a no-break
  // space goes out as a plain space.
  for (int i = 0; i < 256; ++i) {
    char32_t c = Cp437ToUnicode(uint8_t(i));
    AppendUtf8(glyphs_[size_t(i)], c == 0xA0 ? U' ' : c);
  }
}

void FrameRenderer::Invalidate() {
  // No real position, attribute or visibility equals -1, so the next move is absolute, the next
  // pen starts with a reset and the cursor's visibility is sent again.
  valid_ = false;
  cursorX_ = cursorY_ = -1;
  pen_ = -1;
  shownX_ = shownY_ = -1;
  cursorShown_ = -1;
}

void FrameRenderer::MoveTo(std::string& out, int x, int y) {
  if (x == cursorX_ && y == cursorY_) return;
  // The shortest of the absolute and the relative moves.
  std::string absolute = "\x1b[";
  if (y > 0 || x > 0) {
    AppendNumber(absolute, y + 1);
    if (x > 0) {
      absolute += ';';
      AppendNumber(absolute, x + 1);
    }
  }
  absolute += 'H';
  std::string best = absolute;
  if (y == cursorY_ && cursorX_ >= 0) {
    // From column 10 to 12 in row 5 the absolute move ESC[6;13H takes 7 bytes and the relative
    // ESC[2C takes 4, so the relative one wins.
    std::string relative = "\x1b[";
    int d = x - cursorX_;
    if (std::abs(d) > 1) AppendNumber(relative, std::abs(d));
    relative += d > 0 ? 'C' : 'D';
    if (relative.size() < best.size()) best = relative;
    if (x == 0 && best.size() > 1) best = "\r";
  }
  out += best;
  cursorX_ = x;
  cursorY_ = y;
}

void FrameRenderer::SetPen(std::string& out, uint8_t attribute, bool blink) {
  if (pen_ == attribute && penBlink_ == blink) return;
  // Attribute 0x1E on an unknown pen gives ESC[0;93;44m with 16 colours and ESC[0;1;33;44m with 8.
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  bool blinking = blink && (attribute & 0x80);
  bool brightBackground = !blink && (attribute & 0x80);
  bool bright = foreground >= 8;
  bool eight = caps_.colours < 16;

  int oldForeground = pen_ < 0 ? -1 : pen_ & 0x0F;
  int oldBackground = pen_ < 0 ? -1 : (pen_ >> 4) & 0x07;
  bool oldBlinking = pen_ >= 0 && penBlink_ && (pen_ & 0x80);
  bool oldBrightBackground = pen_ >= 0 && !penBlink_ && (pen_ & 0x80);

  std::string codes;
  auto add = [&codes](int n) {
    if (!codes.empty()) codes += ';';
    AppendNumber(codes, n);
  };
  // Bold and blink are only switched off by a reset on every terminal: then all is set again.
  bool reset = pen_ < 0 || (oldBlinking && !blinking) || (eight && (oldForeground >= 8) && !bright);
  if (reset) {
    add(0);
    oldForeground = oldBackground = -1;
    oldBlinking = oldBrightBackground = false;
  }
  if (blinking && !oldBlinking) add(5);
  if (foreground != oldForeground) {
    if (eight) {
      if (bright && !(oldForeground >= 8)) add(1);
      add(30 + kAnsi[foreground & 7]);
    } else {
      add((bright ? 90 : 30) + kAnsi[foreground & 7]);
    }
  }
  if (background != oldBackground || brightBackground != oldBrightBackground) {
    add((brightBackground && !eight ? 100 : 40) + kAnsi[background]);
  }
  if (reset && codes == "0") codes.clear();  // "\x1b[m" is the reset itself
  out += "\x1b[";
  out += codes;
  out += 'm';
  pen_ = attribute;
  penBlink_ = blink;
}

std::string FrameRenderer::Render(const ScreenImage& screen) {
  std::string out;
  const int columns = 80, rows = 25;
  if (screen.blink != blinkSetting_) {
    valid_ = false;  // bit 7 of every cell means something else now
    blinkSetting_ = screen.blink;
  }
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) {
      size_t at = size_t((y * columns + x) * 2);
      uint8_t character = screen.cells[at], attribute = screen.cells[at + 1];
      if (valid_ && sent_[at] == character && sent_[at + 1] == attribute) continue;
      // The attribute of a blank matters only for its background.
      MoveTo(out, x, y);
      SetPen(out, attribute, screen.blink);
      out += glyphs_[character];
      sent_[at] = character;
      sent_[at + 1] = attribute;
      if (x + 1 < columns) {
        cursorX_ = x + 1;
      } else {
        cursorX_ = cursorY_ = -1;  // the terminal waits to wrap: where it stands is unsure
      }
    }
  }
  valid_ = true;

  bool visible = screen.cursorVisible;
  // Drawing cells moves the terminal's cursor, so it is put back even when the screen's own cursor
  // stayed where it was.
  if (visible && (screen.cursorX != shownX_ || screen.cursorY != shownY_ || cursorX_ != shownX_ ||
                  cursorY_ != shownY_)) {
    MoveTo(out, screen.cursorX, screen.cursorY);
    shownX_ = screen.cursorX;
    shownY_ = screen.cursorY;
  }
  if (int want = visible ? 1 : 0; want != cursorShown_) {
    out += visible ? caps_.showCursor : caps_.hideCursor;
    cursorShown_ = want;
  }
  return out;
}

}  // namespace pc
