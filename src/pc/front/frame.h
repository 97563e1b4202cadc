// Turns the text screen into the bytes a terminal needs to show it: only the cells that changed
// since the last frame, only the colour changes a run of cells needs. No I/O of its own.
#pragma once

#include <array>
#include <string>

#include "pc/pc.h"

namespace pc {

struct TerminalCapabilities {
  int colours = 16;            // 8: bright foregrounds as bold
  std::string showCursor = "\x1b[?25h";
  std::string hideCursor = "\x1b[?25l";
};

class FrameRenderer {
 public:
  explicit FrameRenderer(TerminalCapabilities caps = {});

  // The bytes that bring the terminal from the last frame to this one (empty when nothing
  // changed).
  std::string Render(const ScreenImage& screen);
  // The terminal's contents are unknown (start, resize, a child program): the next frame
  // draws every cell and sets the colours and the cursor afresh.
  void Invalidate();

 private:
  void MoveTo(std::string& out, int x, int y);
  void SetPen(std::string& out, uint8_t attribute, bool blink);

  TerminalCapabilities caps_;
  std::array<std::string, 256> glyphs_;
  std::array<uint8_t, 4000> sent_{};
  bool valid_ = false;
  int cursorX_ = -1, cursorY_ = -1;  // where the terminal's cursor is; -1 unknown
  int pen_ = -1;                     // attribute the terminal writes with; -1 unknown
  bool penBlink_ = true;
  bool blinkSetting_ = true;
  int shownX_ = -1, shownY_ = -1;    // the BIOS cursor last put there
  int cursorShown_ = -1;             // 0 hidden, 1 shown, -1 unknown
};

}  // namespace pc
