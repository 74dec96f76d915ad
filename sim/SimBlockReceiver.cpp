// Block assembly, window check, acknowledgements and faults of a module's download.
#include "sim/SimBlockReceiver.h"

#include <algorithm>
#include <utility>

// One fault per receiver: a later call replaces the earlier one. It fires when the block with that
// arrival index completes, and Start does not clear it.
void CSimBlockReceiver::SetFault(CSimBlockFault fault, size_t block) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_fault = fault;
  m_faultBlock = block;
}

void CSimBlockReceiver::SetAckDelay(std::chrono::milliseconds delay) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // A negative delay is clamped to zero.
  m_ackDelay = std::max(delay, std::chrono::milliseconds(0));
}

void CSimBlockReceiver::SetHoldAcks(bool on) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_holdAcks = on;
}

int CSimBlockReceiver::MaxOutstanding() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_maxOutstanding;
}

size_t CSimBlockReceiver::BlocksReceived() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_index;
}

void CSimBlockReceiver::Start(size_t totalBytes, size_t blockSize, int windowBlocks) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_total = totalBytes;
  // A block size of 0 becomes 1 so the block count never divides by zero. The count rounds up: 10
  // bytes in blocks of 4 give 3 blocks of 4, 4 and 2.
  m_blockSize = std::max<size_t>(blockSize, 1);
  m_window = windowBlocks;
  m_blocks = (m_total + m_blockSize - 1) / m_blockSize;
  m_index = 0;
  m_block.clear();
  m_maxOutstanding = 0;
  m_acksQueued = 0;
  m_acksHeld = 0;
  m_ackEnds.clear();
  m_failed = false;
  m_failure.clear();
}

size_t CSimBlockReceiver::Feed(CSimLink& link, const uint8_t* data, size_t size,
                               const BlockHandler& onBlock) {
  std::unique_lock<std::mutex> lock(m_mutex);
  size_t taken = 0;
  // Stops at the end of the transfer or on failure. Bytes past the last block are left untaken, so
  // the return value can be less than size.
  while (taken < size && !m_failed && m_index < m_blocks) {
    if (m_block.empty()) {
      // The window is checked once per block, at its first byte.
      BeginBlock(link);
      if (m_failed) break;
    }
    const size_t count = std::min(BlockLength(m_index) - m_block.size(), size - taken);
    m_block.append(reinterpret_cast<const char*>(data) + taken, count);
    taken += count;
    if (m_block.size() == BlockLength(m_index)) EndBlock(link, lock, onBlock);
  }
  return taken;
}

void CSimBlockReceiver::EndTransferHere(CSimLink& link, const BlockHandler& onBlock) {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_failed || m_index == m_blocks) return;
  // Shrinks the transfer to what arrived. With blocks of 4, m_index 2 and 1 byte pending, the
  // total becomes 9 and there are 3 blocks.
  m_total = m_index * m_blockSize + m_block.size();
  m_blocks = m_block.empty() ? m_index : m_index + 1;
  if (!m_block.empty()) {
    EndBlock(link, lock, onBlock);
  } else {
    // With no partial block, no final EndBlock runs to release held acknowledgements, so they go
    // out here.
    ReleaseHeldAcks(link);
  }
}

size_t CSimBlockReceiver::PendingBytes() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_block.size();
}

bool CSimBlockReceiver::IsDone() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return !m_failed && m_index == m_blocks;
}

bool CSimBlockReceiver::HasFailed() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_failed;
}

std::string CSimBlockReceiver::Failure() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_failure;
}

CSimEventKind CSimBlockReceiver::FailureKind() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_failureKind;
}

size_t CSimBlockReceiver::BlockLength(size_t index) const {
  // For the last block the remainder is used: total 10, size 4, index 2 gives min(4, 2) = 2.
  return std::min(m_blockSize, m_total - index * m_blockSize);
}

void CSimBlockReceiver::BeginBlock(CSimLink& link) {
  const uint64_t left = link.LeftByteCount();
  while (!m_ackEnds.empty() && m_ackEnds.front() <= left) m_ackEnds.pop_front();
  const size_t delivered = m_acksQueued - m_ackEnds.size();
  // Counts the blocks begun, this one included, minus those acknowledged. At m_index 3 with 2
  // delivered, 2 are outstanding, which breaks a window of 1.
  const int outstanding = static_cast<int>(m_index + 1 - delivered);
  m_maxOutstanding = std::max(m_maxOutstanding, outstanding);
  if (outstanding > m_window) {
    SetFailure(CSimEventKind::kError,
               "block " + std::to_string(m_index) + " sent with " + std::to_string(outstanding) +
                   " blocks unacknowledged, window " + std::to_string(m_window));
  }
}

void CSimBlockReceiver::EndBlock(CSimLink& link, std::unique_lock<std::mutex>& lock,
                                 const BlockHandler& onBlock) {
  const size_t index = m_index++;
  const std::string block = std::move(m_block);
  m_block.clear();
  m_owner.Record(link, CSimEventKind::kBlock,
                 "block " + std::to_string(index) + ": " + std::to_string(block.size()) + " bytes");
  // The lock is released around onBlock so the handler can call this receiver's locking methods
  // without blocking on m_mutex. m_index has already advanced, so BlocksReceived counts this
  // block.
  lock.unlock();
  if (onBlock) onBlock(index, block);
  lock.lock();
  const std::string at = " at block " + std::to_string(index);
  const CSimBlockFault fault = index == m_faultBlock ? m_fault : CSimBlockFault::kNone;
  // Held acknowledgements for earlier blocks go out before the faulted block's own handling.
  if (fault != CSimBlockFault::kNone) ReleaseHeldAcks(link);
  switch (fault) {
    case CSimBlockFault::kHangUp:
      SetFailure(CSimEventKind::kFault, "hang-up" + at);
      link.HangUp();
      return;
    case CSimBlockFault::kUnplug:
      SetFailure(CSimEventKind::kFault, "adapter pulled" + at);
      link.Unplug();
      return;
    case CSimBlockFault::kNoAck:
      SetFailure(CSimEventKind::kFault, "no acknowledgement" + at);
      return;
    case CSimBlockFault::kWrongAck:
      m_owner.Answer(link, kWrongAck, m_ackDelay);
      SetFailure(CSimEventKind::kFault, "wrong acknowledgement" + at);
      return;
    case CSimBlockFault::kNone:
      break;
  }
  if (!m_holdAcks) {
    QueueAck(link);
    return;
  }
  ++m_acksHeld;
  const size_t unanswered = m_index - m_acksQueued;
  // Held acknowledgements go out in a batch once a window's worth is unanswered, or at the last
  // block. With window 4 and none queued, the fourth completed block releases all 4.
  if (unanswered >= static_cast<size_t>(std::max(m_window, 1)) || m_index == m_blocks) {
    ReleaseHeldAcks(link);
  }
}

void CSimBlockReceiver::QueueAck(CSimLink& link) {
  m_owner.Answer(link, kAck, m_ackDelay);
  ++m_acksQueued;
  // Reads the queued byte count after this answer was queued, so it marks where the answer ends.
  m_ackEnds.push_back(link.QueuedByteCount());
}

void CSimBlockReceiver::ReleaseHeldAcks(CSimLink& link) {
  for (; m_acksHeld > 0; --m_acksHeld) QueueAck(link);
}

void CSimBlockReceiver::SetFailure(CSimEventKind kind, const std::string& reason) {
  m_failed = true;
  m_failureKind = kind;
  m_failure = reason;
}
