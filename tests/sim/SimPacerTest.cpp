// Line-rate pacing arithmetic on made-up instants: exactly ten bit times per byte, no
// credit for an idle line, no loss from late wake-ups.
#include <gtest/gtest.h>

#include <chrono>

#include "sim/SimPacer.h"

namespace {

using namespace std::chrono_literals;
using Clock = CSimPacer::Clock;

const Clock::time_point kStart = Clock::time_point() + 1h;

// Drains bytes that all wait from start on, asking every step as a service thread would.
size_t PassedWithin(CSimPacer& pacer, std::chrono::microseconds span,
                    std::chrono::microseconds step) {
  size_t passed = 0;
  for (auto now = kStart; now <= kStart + span; now += step) {
    const size_t count = pacer.Allowance(now, kStart, 1000000);
    pacer.Consume(kStart, count);
    passed += count;
  }
  return passed;
}

TEST(SimPacer, CarriesExactlyATenthOfTheBaudRatePerSecondHoweverLateTheThreadWakes) {
  for (const int baud : {9600, 57600, 115200}) {
    // Regular polling, and a thread that comes only every 7.3 ms.
    for (const auto step : {100us, 7300us}) {
      CSimPacer pacer;
      pacer.SetBaud(baud);
      const auto span = std::chrono::microseconds(1000000 - 1000000 % step.count());
      const auto exact = static_cast<size_t>(span.count() * baud / 10 / 1000000);
      EXPECT_EQ(PassedWithin(pacer, span, step), exact) << baud << " every " << step.count();
    }
  }
}

TEST(SimPacer, ByteLeavesWhenItsFrameIsCompleteAndIdleEarnsNothing) {
  CSimPacer pacer;
  pacer.SetBaud(9600);
  const Clock::duration frame = pacer.ByteTime();
  EXPECT_EQ(pacer.Allowance(kStart, kStart, 5), 0u);
  EXPECT_EQ(pacer.Allowance(kStart + frame - 1ns, kStart, 5), 0u);
  EXPECT_EQ(pacer.Allowance(kStart + frame, kStart, 5), 1u);
  pacer.Consume(kStart, 1);

  // Ten seconds idle: the next byte, ready only now, still needs its whole frame.
  const auto later = kStart + 10s;
  EXPECT_EQ(pacer.Allowance(later, later, 100000), 0u);
  EXPECT_EQ(pacer.NextAllowed(later), later + frame);
  EXPECT_EQ(pacer.Allowance(later + 3 * frame, later, 100000), 3u);
}

TEST(SimPacer, UnpacedPassesEverything) {
  CSimPacer pacer;
  EXPECT_EQ(pacer.Allowance(Clock::now(), Clock::now(), 123456), 123456u);
}

}  // namespace
