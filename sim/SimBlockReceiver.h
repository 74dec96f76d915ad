// Receives a module's image in acknowledged blocks, as the module loaders do: each
// complete block is handed to the piece and answered with "OK"; a sender that has more
// than the window of blocks unacknowledged fails the load. Faults: no acknowledgement,
// a wrong one, or a hang-up at block n (counted from 0 in the order blocks arrive).
//
// A block counts as unacknowledged from its first byte until its "OK" has left the
// unit, so a sender that waits for each "OK" as it should is never blamed, while one
// that runs ahead is caught once acknowledgements lag (SetAckDelay stands for the time
// a module takes to write its flash). How full the window gets otherwise depends on how
// the machine schedules the two sides; SetHoldAcks makes it exact.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "sim/SimLink.h"
#include "sim/SimModulePiece.h"
#include "sim/SimTranscript.h"

enum class CSimBlockFault {
  kNone,
  kNoAck,     // block n is taken but never acknowledged
  kWrongAck,  // block n is answered with kWrongAck instead of "OK"
  kHangUp,    // the unit hangs up when block n is complete
  kUnplug,    // the loader's adapter is pulled when block n is complete
};

class CSimBlockReceiver {
 public:
  static constexpr const char* kAck = "OK";
  static constexpr const char* kWrongAck = "NO";

  // Service thread: called with each complete block, before it is acknowledged.
  using BlockHandler = std::function<void(size_t index, const std::string& block)>;

  // A member of owner: answers go out through it (so its silence holds for them too)
  // and the records carry its name.
  explicit CSimBlockReceiver(CSimModulePiece& owner) : m_owner(owner) {}

  // Any thread.
  void SetFault(CSimBlockFault fault, size_t block = 0);
  void SetAckDelay(std::chrono::milliseconds delay);
  // Acknowledgements are held back until the sender has a full window of blocks out (or
  // the transfer ends) and then all go together, so a sender that keeps fewer blocks in
  // flight than its window stalls instead of passing unnoticed.
  void SetHoldAcks(bool on);
  // The most blocks the sender had unacknowledged during the last transfer.
  int MaxOutstanding() const;
  size_t BlocksReceived() const;

  // Service thread, below. Begins a transfer of totalBytes in blocks of blockSize (the
  // last one shorter when they do not divide) with at most windowBlocks unacknowledged.
  void Start(size_t totalBytes, size_t blockSize, int windowBlocks);
  // Takes bytes up to the end of the transfer and returns how many it took; after a
  // failure it takes nothing more.
  size_t Feed(CSimLink& link, const uint8_t* data, size_t size, const BlockHandler& onBlock);
  // The sender stopped short of the total: the transfer ends here, a block begun counting
  // as the last one, shortened (it is handed over and acknowledged as any other).
  void EndTransferHere(CSimLink& link, const BlockHandler& onBlock);
  // Bytes of a block begun and not yet complete.
  size_t PendingBytes() const;
  // Every block received and its "OK" queued.
  bool IsDone() const;
  bool HasFailed() const;
  std::string Failure() const;
  // kError when the sender broke the window, kFault for an injected fault.
  CSimEventKind FailureKind() const;

 private:
  // m_mutex held, below.
  void BeginBlock(CSimLink& link);
  void EndBlock(CSimLink& link, std::unique_lock<std::mutex>& lock, const BlockHandler& onBlock);
  size_t BlockLength(size_t index) const;
  void SetFailure(CSimEventKind kind, const std::string& reason);
  void QueueAck(CSimLink& link);
  void ReleaseHeldAcks(CSimLink& link);

  CSimModulePiece& m_owner;
  mutable std::mutex m_mutex;  // guards everything below
  CSimBlockFault m_fault = CSimBlockFault::kNone;
  size_t m_faultBlock = 0;
  std::chrono::milliseconds m_ackDelay{0};
  bool m_holdAcks = false;
  size_t m_acksHeld = 0;
  size_t m_total = 0;
  size_t m_blockSize = 0;
  int m_window = 0;
  size_t m_blocks = 0;  // in the transfer
  size_t m_index = 0;   // the block being received
  std::string m_block;
  int m_maxOutstanding = 0;
  size_t m_acksQueued = 0;
  std::deque<uint64_t> m_ackEnds;  // where queued acknowledgements end in the unit's output
  bool m_failed = false;
  CSimEventKind m_failureKind = CSimEventKind::kError;
  std::string m_failure;
};
