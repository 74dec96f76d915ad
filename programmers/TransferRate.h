// The speed of a transfer as a progress line shows it: measured over its latest seconds.
// The first blocks go into the module's window and the system's buffers at once, so a rate
// taken from the start shows many times the line's speed.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>

class CTransferRate {
 public:
  using Clock = std::chrono::steady_clock;

  // A new transfer starts at now.
  void Start(Clock::time_point now = Clock::now());
  // sent bytes of the transfer have gone by now.
  void Add(uint64_t sent, Clock::time_point now = Clock::now());
  // Bytes a second over the latest kWindow; negative until the transfer has run that long.
  double BytesPerSecond() const;

  // Long against the time the first window of blocks takes to be acknowledged, so the burst
  // at the start has left the measurement once a rate is shown.
  static constexpr std::chrono::seconds kWindow{5};

 private:
  struct Sample {
    Clock::time_point at;
    uint64_t sent;
  };
  Clock::time_point m_start;
  std::deque<Sample> m_samples;  // the oldest one at or before kWindow ago, then the newer
};
