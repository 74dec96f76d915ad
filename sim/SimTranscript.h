// What the simulated unit received, sent and did, for tests to inspect and wait on.
// Thread-safe: the unit's service thread writes, any thread reads and waits.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

enum class CSimEventKind {
  kReceivedLine,   // a line the unit took in (at the expected baud rate)
  kWrongBaudLine,  // a line that arrived while the slave was set to another rate; ignored
  kOverlongLine,   // a line longer than the unit buffers; discarded
  kSentLine,       // a line the unit sent (answer, confirmation, echo or noise)
  kSwitch,         // the link was handed to another piece; text is its name
  kHangUp,         // the unit closed its end of the line
  kUnplug,         // the loader's adapter was pulled; the unit runs on
  kReplug,         // the adapter was plugged in again; text is the new slave path
  kPowerCycle,     // the unit was switched off and on; text is the mode it came up in
  kStage,          // a stage of a module load (boot, loader, ready line, result, return)
  kBlock,          // a block of a module's download received or answered
  kFault,          // a fault set by the test took effect
  kError,          // the loader broke a protocol rule (wrong length, window, rate, byte)
  kNote,           // anything else a piece wants a test to see
};

struct CSimEvent {
  std::chrono::steady_clock::time_point time;
  CSimEventKind kind;
  std::string text;  // bytes as they were on the line, terminator excluded
  int baud;          // the slave's baud rate at the time, 0 = unknown
};

class CSimTranscript {
 public:
  using Clock = std::chrono::steady_clock;

  // Called on the service thread for every event, outside the transcript's lock.
  void SetListener(std::function<void(const CSimEvent&)> listener);

  void AddReceived(const uint8_t* data, size_t size);
  void AddSent(const uint8_t* data, size_t size);
  void Add(CSimEventKind kind, std::string text, int baud = 0);

  // Copies, safe to keep while the unit goes on.
  std::string ReceivedBytes() const;
  std::string SentBytes() const;
  std::vector<CSimEvent> Events() const;
  // Texts of the events of one kind, in order.
  std::vector<std::string> Texts(CSimEventKind kind) const;
  size_t Count(CSimEventKind kind) const;
  size_t ReceivedByteCount() const;
  size_t SentByteCount() const;

  // Conditions on state outside the transcript (the slave's baud rate) are re-checked
  // at least this often.
  static constexpr std::chrono::milliseconds kRecheck{10};

  // Returns as soon as pred() holds, re-checking it after every change of the
  // transcript; false when limit passes first. pred may call this object.
  template <class Pred>
  bool WaitUntil(Pred pred, std::chrono::milliseconds limit) const {
    const Clock::time_point deadline = Clock::now() + limit;
    for (;;) {
      const uint64_t seen = Generation();
      if (pred()) return true;
      const Clock::time_point now = Clock::now();
      if (now >= deadline) return false;
      WaitForChange(seen, std::min(deadline, now + kRecheck));
    }
  }
  bool WaitForCount(CSimEventKind kind, size_t count, std::chrono::milliseconds limit) const;
  bool WaitForReceivedBytes(size_t count, std::chrono::milliseconds limit) const;

 private:
  uint64_t Generation() const;
  // Blocks until the transcript changes after seen, or until.
  void WaitForChange(uint64_t seen, Clock::time_point until) const;
  void Changed(std::unique_lock<std::mutex>& lock);

  mutable std::mutex m_mutex;  // guards everything below
  mutable std::condition_variable m_changedCondition;
  uint64_t m_generation = 0;
  std::string m_received;
  std::string m_sent;
  std::vector<CSimEvent> m_events;
  std::function<void(const CSimEvent&)> m_listener;
};
