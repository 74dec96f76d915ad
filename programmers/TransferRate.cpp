// The windowed rate of a transfer.
#include "programmers/TransferRate.h"

void CTransferRate::Start(Clock::time_point now) {
  m_start = now;
  m_samples.clear();
  m_samples.push_back({now, 0});
}

void CTransferRate::Add(uint64_t sent, Clock::time_point now) {
  m_samples.push_back({now, sent});
  // The newest sample that is at least kWindow old stays as the window's base.
  while (m_samples.size() > 2 && now - m_samples[1].at >= kWindow) m_samples.pop_front();
}

double CTransferRate::BytesPerSecond() const {
  if (m_samples.size() < 2) return -1.0;
  const Sample& first = m_samples.front();
  const Sample& last = m_samples.back();
  if (last.at - m_start < kWindow || first.at == m_start) return -1.0;
  const double seconds = std::chrono::duration<double>(last.at - first.at).count();
  return static_cast<double>(last.sent - first.sent) / seconds;
}
