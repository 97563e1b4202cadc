// The scripted front end of the tests: a queue of keys and mouse events in, a record of what the
// PC showed and sounded out.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "pc/clock.h"
#include "pc/pc.h"

namespace pc {

// Thrown when the program waits for input and the queue is empty: in keyboard service 00h at
// once, in a loop of keyboard service 01h / mouse service 03h after a few polls in a row. The
// test has driven the screen to where it wanted. Not a std::exception, so that no handler of the
// programs takes it.
struct InputExhausted {};

struct ToneRecord {
  unsigned hertz = 0, milliseconds = 0;
  friend bool operator==(const ToneRecord&, const ToneRecord&) = default;
};

class ScriptedFront : public Front {
 public:
  // With a clock, the time a poll would have waited passes on it.
  explicit ScriptedFront(VirtualClock* clock = nullptr) : clock_(clock) {}

  // Virtual, so that a front of a fixture can hold input back until the program waits.
  virtual void QueueKey(KeyPress key);
  virtual void QueueMouse(MouseReport report);
  // As a signal would: the program ends at its next wait for input.
  void RequestEnd(int signal) { endRequest_ = signal; }
  int EndRequest() const override { return endRequest_; }
  size_t Pending() const { return queue_.size(); }

  void Present(const ScreenImage& screen) override;
  std::optional<InputEvent> Poll(std::chrono::milliseconds timeout) override;
  void Tone(unsigned hertz, unsigned milliseconds) override { tones_.push_back({hertz, milliseconds}); }
  void Suspend() override { ++suspensions_; }
  void Resume() override { ++resumptions_; }

  const std::vector<ToneRecord>& tones() const { return tones_; }
  int presents() const { return presents_; }
  int suspensions() const { return suspensions_; }
  int resumptions() const { return resumptions_; }
  const ScreenImage& lastScreen() const { return last_; }

 private:
  VirtualClock* clock_;
  std::deque<InputEvent> queue_;
  std::vector<ToneRecord> tones_;
  ScreenImage last_;
  int presents_ = 0, suspensions_ = 0, resumptions_ = 0;
  int endRequest_ = 0;
};

}  // namespace pc
