// A scripted front whose keys arrive only when the program waits for input.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "pc/testing.h"

namespace pc::testing {

// Keys that arrive only when the program waits for input, as a user answers what is on the screen
// (a key typed ahead would be swallowed by a dialog that discards waiting keys).
class AnsweringFront : public ScriptedFront {
 public:
  using ScriptedFront::ScriptedFront;
  void Answer(uint8_t character, uint8_t scan = 0) { answers_.push_back({character, scan}); }
  // Called each time before an answer is typed, to look at what the program shows.
  std::function<void()> onAnswer;
  std::optional<InputEvent> Poll(std::chrono::milliseconds timeout) override {
    if (Pending() == 0 && timeout >= kWaiting && !answers_.empty()) {
      if (onAnswer) onAnswer();
      QueueKey(answers_.front());
      answers_.erase(answers_.begin());
    }
    return ScriptedFront::Poll(timeout);
  }

 private:
  std::vector<KeyPress> answers_;
};

}  // namespace pc::testing
