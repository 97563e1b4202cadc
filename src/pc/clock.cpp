/*
 * Dates follow the host's local time while Now runs on the steady clock, so setting the system
 * time moves the date but not a measured interval.
 */
#include "pc/clock.h"

#include <ctime>
#include <thread>

namespace pc {

CalendarDate RealClock::Today() const {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // std::tm counts years from 1900 and months from 0.
  return CalendarDate{uint16_t(local.tm_year + 1900), uint8_t(local.tm_mon + 1), uint8_t(local.tm_mday)};
}

std::chrono::milliseconds RealClock::Now() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

void RealClock::Sleep(std::chrono::milliseconds duration) {
  if (duration.count() > 0) std::this_thread::sleep_for(duration);
}

}  // namespace pc
