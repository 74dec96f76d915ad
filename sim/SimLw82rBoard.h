// The LW82R video board's loader as the simulated unit runs it (module loader of 2573
// bytes, ready "Main.Upgrade=LW82R"): on the start byte 0x00 it reports the CRC-32 of
// each of its 112 sectors of 64 KiB, takes 112 flag bytes (1 = program the sector),
// answers "OK", takes the flagged sectors back to back in blocks of 128 bytes (at most
// 64 unacknowledged) and reports the CRC-32 of every sector again. Its flash keeps its
// content between loads, so a test gives it the sectors it already holds.
//
// Faults, besides the base's silence and wrong checksum (final pass) and the receiver's
// block faults: either checksum pass stopping after n answers, the flags answered "NO"
// or not at all, and a sector whose flash decays once before the final pass.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "sim/SimBlockReceiver.h"
#include "sim/SimFlash.h"
#include "sim/SimFlashModule.h"
#include "sim/SimModulePiece.h"

class CSimLw82rBoard : public CSimModulePiece {
 public:
  static constexpr uint8_t kStart = 0x00;
  static constexpr size_t kSectorBytes = 0x10000;
  static constexpr size_t kSectorCount = 112;
  static constexpr size_t kFlashBytes = kSectorBytes * kSectorCount;
  static constexpr size_t kBlockBytes = 128;
  static constexpr int kWindowBlocks = 64;
  static constexpr std::chrono::milliseconds kReboot{200};
  // A checksum pass that is not cut short.
  static constexpr int kAllChecksums = -1;

  // Erased flash.
  CSimLw82rBoard();

  // Any thread.
  CSimBlockReceiver& Receiver() { return m_receiver; }
  // What the board holds; a test writes the content it starts with.
  CSimFlash& Flash() { return m_flash; }
  void SetCurrentChecksumLimit(int count);
  void SetFinalChecksumLimit(int count);
  void SetFlagsAnswer(CSimRequestAnswer answer);
  // Once: before the next final pass one byte of sector flips (-1: none).
  void SetDecayingSector(int sector);
  // The flags of the last load (empty until they came).
  std::string Flags() const;

 protected:
  void OnStart(CSimLink& link) override;
  void OnData(CSimLink& link, const uint8_t* data, size_t size) override;

 private:
  enum class Stage { kStart, kFlags, kSectors, kDone };

  std::vector<uint32_t> SectorCrcs() const;
  // Service thread, below; each takes what it needs of data and returns how much.
  size_t OnStartByte(CSimLink& link, const uint8_t* data, size_t size);
  size_t OnFlags(CSimLink& link, const uint8_t* data, size_t size);
  void FinalPass(CSimLink& link);

  CSimBlockReceiver m_receiver{*this};
  CSimFlash m_flash{kFlashBytes};

  mutable std::mutex m_mutex;  // guards everything below
  int m_currentLimit = kAllChecksums;
  int m_finalLimit = kAllChecksums;
  CSimRequestAnswer m_flagsAnswer = CSimRequestAnswer::kOk;
  int m_decayingSector = -1;
  Stage m_stage = Stage::kStart;
  std::string m_flags;
  std::vector<size_t> m_flagged;  // sector numbers in the order their bytes come
};
