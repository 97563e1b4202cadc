// Terminal input bytes to key presses and mouse reports. No I/O of its own: the terminal front
// end feeds it what it read and asks for the escape delay's end, so a table of byte strings
// tests it.
#pragma once

#include <chrono>
#include <deque>
#include <string>
#include <string_view>

#include "pc/pc.h"

namespace pc {

class InputDecoder {
 public:
  // How long a lone ESC waits for the rest of a sequence before it counts as the Esc key.
  static constexpr std::chrono::milliseconds kEscapeDelay{25};

  // Takes the bytes read; complete keys and mouse reports queue up.
  void Feed(std::string_view bytes);
  // The escape delay has passed without more bytes: a pending ESC is the Esc key, a sequence
  // cut short is dropped.
  void Flush();
  bool HasPartial() const { return !pending_.empty(); }

  bool HasEvent() const { return !events_.empty(); }
  InputEvent Take();

 private:
  // Decodes from the start of pending_; false when more bytes are needed.
  bool DecodeOne();
  void Key(uint8_t character, uint8_t scan);
  void MouseEvent(int button, int column, int row, bool release, bool motion);
  size_t Csi(size_t from);  // length of a complete CSI sequence from `from`, 0 when incomplete

  std::string pending_;
  std::deque<InputEvent> events_;
  uint8_t buttons_ = 0;
};

}  // namespace pc
