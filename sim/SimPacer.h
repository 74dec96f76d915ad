// Line-rate pacing for one direction of the simulated link: how many bytes an 8N1 line
// at a given baud rate lets through by a given time.
#pragma once

#include <chrono>
#include <cstddef>

// Every byte costs exactly 10 bit times and passes once its frame is complete. A line
// that had nothing to carry earns no credit: a byte that became ready at readySince
// starts no earlier than then. A byte that was ready while the service thread slept
// started when it became ready, so a late wake-up does not slow the line below its rate.
class CSimPacer {
 public:
  using Clock = std::chrono::steady_clock;

  // 8N1: a start bit, eight data bits and a stop bit per byte.
  static constexpr int kBitsPerByte = 10;

  // 0 (the start) lets everything through at once.
  void SetBaud(int baud);
  int Baud() const { return m_baud; }
  // One byte's frame at the current rate; zero when unpaced.
  Clock::duration ByteTime() const { return m_byteTime; }

  // How many of wanted bytes, the first of them waiting since readySince, have been
  // carried by now.
  size_t Allowance(Clock::time_point now, Clock::time_point readySince, size_t wanted) const;
  // Records that count bytes passed (no more than Allowance gave for the same instants).
  void Consume(Clock::time_point readySince, size_t count);
  // When the next byte, waiting since readySince, will have been carried.
  Clock::time_point NextAllowed(Clock::time_point readySince) const;

 private:
  Clock::time_point Start(Clock::time_point readySince) const;

  int m_baud = 0;
  Clock::duration m_byteTime{0};
  Clock::time_point m_lineFree{};  // when the last byte carried ended
};
