// One protocol the simulated unit speaks on its line (the text protocol, later the
// boot loader and each module loader). The unit feeds the active piece the bytes from
// the loader; the piece answers through the link and may hand the line to another.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include "sim/SimLink.h"

class CSimPiece {
 public:
  using Clock = std::chrono::steady_clock;

  // The name the unit's text protocol is registered under: the unit starts with it, and
  // module pieces hand the line back to it.
  static constexpr const char* kTextPiece = "text";

  virtual ~CSimPiece() = default;

  // The rate the piece listens at; 0 = any. Read for every received block. While the
  // unit checks rates, bytes that arrive with the slave set otherwise are flagged.
  virtual int ExpectedBaud() const { return 0; }

  // The following run on the unit's service thread only.

  // The line was handed to this piece (also for the first piece when the unit starts).
  virtual void OnEnter(CSimLink& link);
  // Bytes from the loader. wrongBaud: they came while the slave was not set to
  // ExpectedBaud(), so a real unit would have seen garbage. Returns how many were
  // taken: all, except after SwitchTo, where the rest goes to the next piece.
  virtual size_t OnReceive(CSimLink& link, const uint8_t* data, size_t size, bool wrongBaud) = 0;
  // When the piece next wants OnTimer; time_point::max() = no timer.
  virtual Clock::time_point NextTimer() const;
  virtual void OnTimer(CSimLink& link, Clock::time_point now);

  // Set by the unit when the piece is added, cleared when the unit goes. A piece whose
  // settings changed on another thread calls Wake() so the service thread reads
  // NextTimer again.
  void SetWaker(std::function<void()> waker) { m_waker = std::move(waker); }

 protected:
  void Wake() const;

 private:
  std::function<void()> m_waker;
};
