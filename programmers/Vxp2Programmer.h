// Loading the ZP41 video module's VXP flashes without any window: the module loader, then
// for the serial flash and for the parallel flash a device driver for the module followed
// by the flash image in acknowledged blocks and its CRC-32. The parallel image's first
// 256 bytes go last. The Video VXP step runs it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "programmers/ModuleProgrammer.h"

class CVxp2Programmer : private CModuleProgrammer {
 public:
  // Parts of the VXP image set, in the order they are sent.
  static constexpr int kSerialDriver = 0;
  static constexpr int kSerialFlash = 1;
  static constexpr int kParallelDriver = 2;
  static constexpr int kParallelFlash = 3;
  static constexpr int kPartCount = 4;

  static constexpr int kProgramModeTimeoutMs = 30000;
  static constexpr int kDriverTimeoutMs = 3000;
  static constexpr size_t kBlockBytes = 256;
  static constexpr size_t kWindowBytes = 7168;  // 28 blocks
  static constexpr int kSerialAckTimeoutMs = 10000;
  static constexpr int kParallelAckTimeoutMs = 30000;
  static constexpr int kHeadAckTimeoutMs = 10000;
  // The parallel image's head, written after the rest has been accepted.
  static constexpr size_t kParallelHeadBytes = 256;
  static constexpr int kChecksumTimeoutMs = 60000;
  // Gauge: the glides cover the module's silent spells, each shorter than its wait.
  static constexpr int kStartGlideMs = 6500;
  static constexpr int kSerialVerifyGlideMs = 36400;
  static constexpr int kParallelVerifyGlideMs = 22300;
  // Gauge phases, the index of kPhaseWeights. The parallel flash goes without its head
  // first, then the head.
  enum Phase {
    kPhaseStart,
    kPhaseSerialFlash,
    kPhaseSerialVerify,
    kPhaseParallelFlash,
    kPhaseParallelHead,
    kPhaseParallelVerify,
    kPhaseCount
  };
  static constexpr double kPhaseWeights[] = {0.053, 0.265, 0.295, 0.206, 0.001, 0.18};
  static_assert(std::size(kPhaseWeights) == kPhaseCount);

  CVxp2Programmer(CUpgradeSetup& setup, CModuleTransfer& transfer);

  // One attempt; writes the Video 2 result text. True = both flashes programmed and verified.
  bool Run();

 private:
  bool CheckParts();
  bool SendDriver(int part, const char* failureLine);

  const uint8_t* m_data[kPartCount] = {};
  uint32_t m_size[kPartCount] = {};
};
