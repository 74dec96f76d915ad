// The built-in DSP board as the simulated unit runs its module loader (2011 bytes, ready
// "Main.Upgrade=DSP"): it takes the image mask (bit 0 master, bit 1 slave), then for each
// image present answers "OK", takes a 32-bit word count and the words, all big-endian;
// once the last image is in it verifies for its verification time and answers each
// image's word sum modulo 2^32 in the same order (a sum of 0 as 0xABCD1234). It then
// restarts into the unit's text protocol.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "sim/SimAnswerLimit.h"
#include "sim/SimModulePiece.h"

class CSimDsp : public CSimModulePiece {
 public:
  static constexpr uint32_t kZeroSumAnswer = 0xABCD1234;
  // The board's program memory, in words; a larger count is refused.
  static constexpr uint32_t kMaxWords = 1u << 20;
  // From the last checksum to the text protocol.
  static constexpr std::chrono::milliseconds kReboot{500};
  static constexpr const char* kReady = "OK";
  enum Slot { kMaster = 0, kSlave = 1 };

  CSimDsp();

  // Any thread. Faults besides the base's silence and wrong checksums (all of them):
  // the answer before image `image` (0 = the first sent) is `bytes` instead of "OK";
  void SetReadyAnswer(size_t image, const std::string& bytes);
  // the checksum of image `image` is off by one (-1: none);
  void SetWrongChecksumOf(int image);
  // the board answers nothing after its first `answers` answers (ready "OK"s, then
  // checksums), -1 = no limit;
  void SetStopAfterAnswers(int answers);
  // and how long it verifies before the first checksum (0 at start).
  void SetVerifyTime(std::chrono::milliseconds time);

  // The mask of the last load; the words a slot holds (empty when the load sent none).
  int Mask() const;
  std::vector<uint32_t> Words(Slot slot) const;
  // Whether the last load wrote that slot (a 0-word image counts).
  bool Holds(Slot slot) const;

 protected:
  void OnStart(CSimLink& link) override;
  void OnData(CSimLink& link, const uint8_t* data, size_t size) override;
  Clock::time_point ModuleTimer() const override;
  void OnModuleTimer(CSimLink& link, Clock::time_point now) override;

 private:
  enum class Stage { kMask, kCount, kWords, kVerify };

  // m_mutex not held, below: they answer.
  void BeginImage(CSimLink& link);
  // Starts verifying; the checksums follow after the verification time.
  void Verify(CSimLink& link);
  void AnswerChecksums(CSimLink& link);
  // Counts one more answer; false, recording it, when the answer limit has been reached.
  bool TakeAnswer(CSimLink& link);

  CSimAnswerLimit m_answerLimit;

  mutable std::mutex m_mutex;  // guards everything below
  // Faults.
  size_t m_readyFaultImage = 0;
  std::string m_readyFaultAnswer;  // empty: no fault
  int m_wrongChecksumImage = -1;
  std::chrono::milliseconds m_verifyTime{0};
  // The load.
  Stage m_stage = Stage::kMask;
  int m_mask = 0;
  std::vector<Slot> m_order;  // slots in the order the images come
  size_t m_image = 0;         // index into m_order
  std::string m_countBytes;
  uint32_t m_count = 0;
  std::string m_partialWord;
  std::vector<uint32_t> m_words[2];
  bool m_held[2] = {false, false};
  Clock::time_point m_answerAt = Clock::time_point::max();  // while verifying
};
