// Time left in a transfer, from the bytes still to send at the rate measured so far in it.
#pragma once

#include <chrono>
#include <cstdint>

class CTransferClock {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts measuring a transfer of total bytes.
  explicit CTransferClock(uint64_t total, Clock::time_point start = Clock::now());

  // Seconds left after done bytes, rounded up; -1 while too little has gone to tell.
  int SecondsLeft(uint64_t done, Clock::time_point now = Clock::now()) const;

 private:
  // A rate measured over less time than this is too noisy to show.
  static constexpr std::chrono::milliseconds kMinMeasured{500};
  // A stalled transfer shows at most this (99:59:59) instead of overflowing.
  static constexpr int kMaxSeconds = 359999;

  uint64_t m_total;
  Clock::time_point m_start;
};
