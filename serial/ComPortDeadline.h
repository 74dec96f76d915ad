// The one deadline an operation of CComPort runs against, shared by the common code and
// each system's backend.
#pragma once

#include <algorithm>
#include <chrono>

namespace comport {

using Clock = std::chrono::steady_clock;

// A negative time-out counts as 0.
inline Clock::time_point DeadlineAfter(int timeoutMs) {
  return Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
}

// Whole milliseconds left until deadline, 0 once it has passed; rounded up, so a wait
// for the remainder never ends before the deadline.
inline long long MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::max(deadline - Clock::now(), Clock::duration::zero());
  return std::chrono::ceil<std::chrono::milliseconds>(left).count();
}

}  // namespace comport
