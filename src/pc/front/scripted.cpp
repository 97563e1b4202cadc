/*
 * Plays back queued keys and mouse reports in order and keeps the last screen presented. Once the
 * queue is empty, Poll advances the clock, if there is one, by the full timeout, and a long enough
 * wait throws InputExhausted.
 */
#include "pc/front/scripted.h"

namespace pc {

void ScriptedFront::QueueKey(KeyPress key) {
  InputEvent e;
  e.kind = InputEvent::Kind::Key;
  e.key = key;
  queue_.push_back(e);
}

void ScriptedFront::QueueMouse(MouseReport report) {
  InputEvent e;
  e.kind = InputEvent::Kind::Mouse;
  e.mouse = report;
  queue_.push_back(e);
}

void ScriptedFront::Present(const ScreenImage& screen) {
  last_ = screen;
  ++presents_;
}

std::optional<InputEvent> ScriptedFront::Poll(std::chrono::milliseconds timeout) {
  if (!queue_.empty()) {
    InputEvent e = queue_.front();
    queue_.pop_front();
    return e;
  }
  if (clock_) clock_->Advance(timeout);
  // With a request to end, the machine ends the program itself.
  if (timeout >= kWaiting && endRequest_ == 0) throw InputExhausted{};
  return std::nullopt;
}

}  // namespace pc
