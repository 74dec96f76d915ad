// Loading the ZP41 video module's microcontroller without any window: the module loader,
// the module's "OK" for program mode and for the erase, the image in acknowledged 128-byte
// blocks, then one reply per block with its 8-bit sum. The Video MCU step runs it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "programmers/ModuleProgrammer.h"

class CVxp1Programmer : private CModuleProgrammer {
 public:
  static constexpr int kEraseTimeoutMs = 10000;
  static constexpr size_t kBlockBytes = 128;
  static constexpr size_t kWindowBytes = 8192;  // 64 blocks
  static constexpr int kAckTimeoutMs = 5000;
  static constexpr int kReplyTimeoutMs = 1000;  // per block reply of the verification
  static constexpr uint8_t kReplyLead = 0x00;   // first byte of every block reply
  // Gauge: the glides cover the module's silent spells, each shorter than its wait.
  static constexpr int kStartGlideMs = 8500;   // program mode and erase
  static constexpr int kVerifyGlideMs = 1400;  // the block replies
  // Gauge phases, the index of kPhaseWeights.
  enum Phase { kPhaseStart, kPhaseTransfer, kPhaseVerify, kPhaseCount };
  static constexpr double kPhaseWeights[] = {0.429, 0.5, 0.071};
  static_assert(std::size(kPhaseWeights) == kPhaseCount);

  CVxp1Programmer(CUpgradeSetup& setup, CModuleTransfer& transfer);

  // One attempt; writes the Video 1 result text. True = programmed and verified.
  bool Run();
};
