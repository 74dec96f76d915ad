// Base of every module piece of the simulated unit: the protocol a module speaks once
// its module loader runs (main firmware, LCD, DSP, DQ34, LW82, LW82R, ZP61, ZP41 MCU
// and VXP, Lumora), with the load's bookkeeping, faults and the way back to text mode.
//
// Writing a module piece:
//  - Derive from CSimModulePiece, pass a name for the records, and implement OnStart
//    (the line is yours: the ready line is already out) and OnData (the loader's bytes;
//    take all of them, keeping partial headers or blocks yourself).
//  - Answer with Answer() (not link.Send), so the silence fault holds; 32-bit checksums
//    go out with AnswerChecksum(), which also carries the wrong-checksum fault.
//  - Acknowledged blocks: own a CSimBlockReceiver (constructed with *this), Start it for
//    each image and Feed it from OnData; store each block into a CSimFlash; when the receiver
//    fails, call Fail(link, receiver.Failure(), receiver.FailureKind()).
//  - End with Finish(link, reboot) after the last answer: the unit returns to its text
//    protocol after the reboot time. Fail(link, reason) for anything the loader got
//    wrong (or a fault you injected): the piece then swallows bytes and returns to text
//    after kQuietReturn without a byte from the loader, ready for the loader's retry,
//    which follows a 50 ms break (invisible on a pty) and a 2 s pause.
//  - While the piece waits for the loader (no timer of its own in ModuleTimer, no output
//    still leaving the unit), a loader quiet for kQuietReturn counts as gone: the load fails and
//    the unit returns to text. A module that expects longer pauses from the loader raises it with
//    SetQuietReturn in OnStart.
//  - Own timers: override ModuleTimer / OnModuleTimer (flash erase time and the like).
//  - Register it: unit.AddModule(CSimModule::kDsp, std::make_shared<CMyPiece>()).
//  - Lock your own state with your own mutex: OnStart, OnData and OnModuleTimer run on
//    the unit's service thread, fault setters and result getters on the test's thread.
//    The base calls your virtuals without holding its own lock.
//  - Record what a test should see with Record(link, CSimEventKind::kStage, text).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "sim/SimPiece.h"
#include "sim/SimTranscript.h"

class CSimModulePiece : public CSimPiece {
 public:
  // Module loaders and their protocols run at the text protocol's rate.
  static constexpr int kBaud = 115200;
  // A quiet line this long after a failure (or while waiting for a loader gone away)
  // sends the unit back to its text protocol: the loader's break after a failure is
  // invisible on a pty, and its retry comes 2 s after it.
  static constexpr std::chrono::milliseconds kQuietReturn{1000};

  enum class State {
    kIdle,      // never entered
    kRunning,   // the module protocol is under way
    kFailed,    // the last load failed; Failure() says why
    kFinished,  // the last load ended as the module intended
  };

  explicit CSimModulePiece(std::string name);

  const std::string& Name() const { return m_name; }

  // Any thread.
  State GetState() const;
  std::string Failure() const;
  // Times the piece was handed the line.
  int Loads() const;
  // The next checksum answers are off by one.
  void SetWrongChecksum(bool on);
  // The piece answers nothing at all (a dead module).
  void SetSilent(bool on);

  // Service thread: sends bytes to the loader unless the piece is silent; they leave
  // after delay, and never before an answer given earlier.
  void Answer(CSimLink& link, const std::string& bytes,
              std::chrono::milliseconds delay = std::chrono::milliseconds(0));
  void Record(CSimLink& link, CSimEventKind kind, const std::string& text) const;

  int ExpectedBaud() const override { return kBaud; }
  // Service thread only, below.
  void OnEnter(CSimLink& link) final;
  size_t OnReceive(CSimLink& link, const uint8_t* data, size_t size, bool wrongBaud) final;
  Clock::time_point NextTimer() const final;
  void OnTimer(CSimLink& link, Clock::time_point now) final;

 protected:
  // The line was handed over; reset the module's state for a new load.
  virtual void OnStart(CSimLink& link) = 0;
  // Bytes from the loader at the right rate while the load runs; take all of them.
  virtual void OnData(CSimLink& link, const uint8_t* data, size_t size) = 0;
  virtual Clock::time_point ModuleTimer() const;
  virtual void OnModuleTimer(CSimLink& link, Clock::time_point now);

  // Service thread helpers.
  // value as 4 bytes, most significant first.
  void AnswerChecksum(CSimLink& link, uint32_t value,
                      std::chrono::milliseconds delay = std::chrono::milliseconds(0));
  void Fail(CSimLink& link, const std::string& reason, CSimEventKind kind = CSimEventKind::kError);
  void Finish(CSimLink& link, std::chrono::milliseconds reboot);
  // Hands the line to another piece at once (the load goes on there).
  void HandOver(CSimLink& link, const std::string& piece);
  bool IsRunning() const { return GetState() == State::kRunning; }
  void SetQuietReturn(std::chrono::milliseconds quiet);

 private:
  void ReturnToText(CSimLink& link);

  const std::string m_name;
  mutable std::mutex m_mutex;  // guards everything below
  State m_state = State::kIdle;
  std::string m_failure;
  int m_loads = 0;
  bool m_wrongChecksum = false;
  bool m_silent = false;
  std::chrono::milliseconds m_quietReturn = kQuietReturn;
  Clock::time_point m_lastActivity{};
  Clock::time_point m_finishAt = Clock::time_point::max();
  Clock::time_point m_lastAnswerDue{};
  bool m_lineGone = false;  // handed over or returned; no more timers
};
