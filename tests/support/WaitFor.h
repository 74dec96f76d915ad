// Bounded waiting for tests: poll a condition until it holds or a limit passes.
#pragma once

#include <chrono>
#include <thread>

namespace testsupport {

// How long a test waits for something that should happen; generous, because a loaded
// machine or a sanitizer build can be many times slower, and a passing test never waits it out.
inline constexpr std::chrono::milliseconds kWaitLimit = std::chrono::seconds(20);

// Returns true as soon as pred() holds; false when the limit passes first.
template <class Pred>
bool WaitFor(Pred pred, std::chrono::milliseconds limit = kWaitLimit,
             std::chrono::milliseconds step = std::chrono::milliseconds(2)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= deadline) return pred();
    std::this_thread::sleep_for(step);
  }
  return true;
}

}  // namespace testsupport
