// The DQ86 DSP module as the simulated unit runs its module loader (1733 bytes, ready
// "Main.Upgrade=DQ34"): it takes the image's 8-byte header (block count and check value,
// both big-endian), answers "OK", takes the count of 256-byte blocks into its flash with at
// most 32 unacknowledged, "OK" per block, then checks what it wrote: the count of blocks
// and the complement of the payload's CRC-32 must equal the header's. It answers "OK" when
// they do, "NO" when not, and restarts into the unit's text protocol.
//
// Only the last block may be short: the module takes it as complete once the line has
// been quiet for kEndOfImageQuiet inside it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "sim/SimAnswerLimit.h"
#include "sim/SimBlockReceiver.h"
#include "sim/SimFlash.h"
#include "sim/SimModulePiece.h"

class CSimDq34 : public CSimModulePiece {
 public:
  static constexpr size_t kHeaderBytes = 8;
  static constexpr size_t kBlockBytes = 256;
  static constexpr int kWindowBlocks = 32;
  // The module's flash; a header claiming more blocks is refused with "NO".
  static constexpr size_t kFlashBytes = 0x400000;
  static constexpr std::chrono::milliseconds kEndOfImageQuiet{200};
  // From the last answer to the text protocol.
  static constexpr std::chrono::milliseconds kReboot{500};
  static constexpr const char* kOk = "OK";
  static constexpr const char* kRefused = "NO";

  CSimDq34();

  // Any thread. Faults besides the base's silence and Receiver()'s block faults:
  // the answer to the header is `bytes` instead of "OK";
  void SetHeaderAnswer(const std::string& bytes);
  // the check of the written image fails whatever it holds (the module answers "NO");
  void SetVerifyFault(bool on);
  // the module answers nothing after its first `answers` answers (the header's "OK", one
  // per block, the final one; the block answers through Receiver()'s fault), -1 = no limit.
  void SetStopAfterAnswers(int answers);

  CSimBlockReceiver& Receiver() { return m_receiver; }
  // The header of the last load and the payload it wrote, as received.
  std::string Header() const;
  std::string Payload() const;

 protected:
  void OnStart(CSimLink& link) override;
  void OnData(CSimLink& link, const uint8_t* data, size_t size) override;
  Clock::time_point ModuleTimer() const override;
  void OnModuleTimer(CSimLink& link, Clock::time_point now) override;

 private:
  enum class Stage { kHeader, kPayload, kChecked };

  // m_mutex not held, below.
  void TakeHeader(CSimLink& link);
  void StoreBlock(size_t index, const std::string& block);
  void Check(CSimLink& link);
  // Counts one more answer; false, recording it, when the answer limit has been reached.
  bool TakeAnswer(CSimLink& link);

  CSimAnswerLimit m_answerLimit;

  CSimBlockReceiver m_receiver{*this};
  CSimFlash m_flash;

  mutable std::mutex m_mutex;  // guards everything below
  // Faults.
  std::string m_headerAnswer = kOk;
  bool m_verifyFault = false;
  // The load.
  Stage m_stage = Stage::kHeader;
  std::string m_header;
  uint32_t m_blocks = 0;
  uint32_t m_check = 0;
  size_t m_received = 0;  // payload bytes written
  Clock::time_point m_lastByte{};
};
