// The two clocks: the host's for the programs, a virtual one that never sleeps for the tests.
#pragma once

#include "pc/pc.h"

namespace pc {

// Real time; today's date from the host's local time (so faketime moves it).
class RealClock : public Clock {
 public:
  CalendarDate Today() const override;
  std::chrono::milliseconds Now() const override;
  void Sleep(std::chrono::milliseconds duration) override;
};

// Time that moves only when somebody sleeps or advances it.
class VirtualClock : public Clock {
 public:
  explicit VirtualClock(CalendarDate today = CalendarDate{1997, 3, 5}) : today_(today) {}
  CalendarDate Today() const override { return today_; }
  std::chrono::milliseconds Now() const override { return now_; }
  void Sleep(std::chrono::milliseconds duration) override { now_ += duration; }

  void SetToday(CalendarDate today) { today_ = today; }
  void Advance(std::chrono::milliseconds duration) { now_ += duration; }
  std::chrono::milliseconds Slept() const { return now_; }

 private:
  CalendarDate today_;
  std::chrono::milliseconds now_{0};
};

}  // namespace pc
