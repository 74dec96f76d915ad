// Time-left arithmetic of a transfer.
#include "programmers/TransferClock.h"

CTransferClock::CTransferClock(uint64_t total, Clock::time_point start)
    : m_total(total), m_start(start) {}

int CTransferClock::SecondsLeft(uint64_t done, Clock::time_point now) const {
  if (done >= m_total) return 0;
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_start);
  if (done == 0 || elapsed < kMinMeasured) return -1;
  // left / (done / elapsed), in milliseconds, rounded up to whole seconds.
  const long double leftMs =
      static_cast<long double>(m_total - done) * elapsed.count() / static_cast<long double>(done);
  const long double seconds = (leftMs + 999.0L) / 1000.0L;
  return seconds > kMaxSeconds ? kMaxSeconds : static_cast<int>(seconds);
}
