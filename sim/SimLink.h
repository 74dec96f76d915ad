// What a protocol piece of the simulated unit may do with the line: send bytes, hand
// the line to another piece, hang up, see the loader's baud rate, record events.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "sim/SimTranscript.h"

class CSimLink {
 public:
  using Clock = std::chrono::steady_clock;

  virtual ~CSimLink() = default;

  // Queues bytes for the loader. They leave no earlier than delay from now; queued
  // bytes leave in the order of their times (equal times in the order queued), each
  // block whole before the next, paced at the line rate when pacing is on.
  virtual void Send(const std::string& bytes, Clock::duration delay = Clock::duration::zero()) = 0;
  // The same with the time the bytes leave no earlier than.
  virtual void SendAt(const std::string& bytes, Clock::time_point when) = 0;
  // Hands the line to the piece registered under name. Called from a piece's
  // OnReceive, it takes effect when that call returns, and the bytes the call did not
  // take go to the new piece. False when no piece has that name.
  virtual bool SwitchTo(const std::string& name) = 0;
  // True between SwitchTo and the hand-over: a piece stops taking bytes then.
  virtual bool SwitchPending() const = 0;
  // Closes the unit's end of the line; what is still queued is dropped.
  virtual void HangUp() = 0;
  // The loader's USB adapter is pulled: the line is gone as with HangUp, but the unit
  // runs on, and the adapter can be plugged in again (CSimUnit::Replug).
  virtual void Unplug() = 0;
  // The baud rate the loader set on the slave; 0 = unknown.
  virtual int SlaveBaud() const = 0;
  // Service thread: true while bytes from the loader wait in the unit or in the line's
  // buffer, not yet handed to the piece (a piece that decides on a quiet line asks).
  virtual bool ReceivePending() const = 0;
  // Bytes given to Send so far, and how many of them have left the unit (carried to the
  // loader, or dropped by a hang-up or power cycle). An answer has reached the loader's
  // side once LeftByteCount() reaches the QueuedByteCount() read right after its Send
  // (for answers sent without a delay, which leave in order).
  virtual uint64_t QueuedByteCount() const = 0;
  virtual uint64_t LeftByteCount() const = 0;
  virtual CSimTranscript& Transcript() = 0;
};
