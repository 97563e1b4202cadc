// The mouse driver (interrupt 33h) with its software text cursor drawn into video memory.
// Service decodes the registers; the typed functions below do the work.
#pragma once

#include <cstdint>
#include <functional>

#include "pc/pc.h"

namespace pc {

class MouseDriver {
 public:
  // `cursorPage`: linear address of the page the cursor is drawn on; `waitForInput`: lets the
  // front end deliver input while the program polls the position.
  MouseDriver(Memory& memory, uint8_t buttons, std::function<uint32_t()> cursorPage,
              std::function<void()> waitForInput);

  void Service(Registers& r);

  uint8_t Reset();  // the number of buttons
  void Show();
  void Hide();
  struct Position {
    uint8_t buttons = 0;  // held now or pressed since the last read
    int x = 0, y = 0;     // pixels of the 640 × 200 text screen
  };
  Position ReadPosition();
  void MoveTo(int x, int y);
  void SetTextCursor(uint16_t screenMask, uint16_t cursorMask);
  int Counter() const { return counter_; }  // 0 visible, below 0 hidden

  // What the front end reports.
  void Report(const MouseReport& report);

 private:
  void Draw();
  void Erase();

  Memory& memory_;
  uint8_t buttonCount_;
  std::function<uint32_t()> cursorPage_;
  std::function<void()> waitForInput_;

  int counter_ = -1;
  int x_ = 320, y_ = 96;
  uint8_t buttons_ = 0;
  // Buttons pressed since the last position read: a terminal's press and release may arrive
  // within one poll, where a real button is held long enough for the program to see it.
  uint8_t pressedSinceRead_ = 0;
  uint16_t screenMask_ = 0x77FF, cursorMask_ = 0x7700;
  bool drawn_ = false;
  uint32_t drawnAt_ = 0;  // linear address of the cell under the cursor
  uint16_t saved_ = 0;
};

}  // namespace pc
