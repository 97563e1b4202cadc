// The video BIOS (interrupt 10h), the text pages in video memory and the CRT controllers of the
// adapters the profile names (I/O ports 3B4h/3D4h and their status ports). Service decodes the
// registers; the typed functions below do the work.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "pc/pc.h"

namespace pc {

class VideoBios {
 public:
  using Tone = std::function<void(unsigned hertz, unsigned milliseconds)>;

  VideoBios(Memory& memory, const std::vector<DisplayAdapter>& displays, uint8_t videoMode, Tone tone);

  void Service(Registers& r);

  void SetVideoMode(uint8_t modeByte);  // bit 7 keeps video memory
  void SetCursor(uint8_t page, uint8_t column, uint8_t row);
  void SetActivePage(uint8_t page);
  // Lines up (> 0) or down (< 0) in the window; 0 blanks it.
  void Scroll(int lines, uint8_t attribute, int top, int left, int bottom, int right);
  void Teletype(uint8_t character);

  // What the front end shows: the segment of the selected display (by the CRT port in the BIOS
  // data area), the active page and its address.
  uint16_t Segment() const;
  uint8_t ActivePage() const;
  uint32_t PageAddress(uint8_t page) const;
  uint8_t Border() const { return border_; }
  bool Blink() const { return blink_; }

  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);

 private:
  struct CrtController {
    bool present = false;
    uint8_t index = 0;
    std::array<uint8_t, 32> registers{};
  };
  CrtController* CrtcAt(uint16_t port);

  Memory& memory_;
  std::vector<DisplayAdapter> displays_;
  Tone tone_;
  CrtController colourCrtc_, monoCrtc_;  // at 0x3D4 and 0x3B4
  bool hercules_ = false;
  uint8_t retrace_ = 0;
  uint8_t border_ = 0;
  bool blink_ = true;
};

}  // namespace pc
