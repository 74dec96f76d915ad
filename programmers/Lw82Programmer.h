// Loading the LW82 video board (video module ZP21), without any window: a start byte,
// the whole 512 KiB image in acknowledged 128-byte blocks and the board's CRC-32 of it.
// The LW82 step runs it on its worker.
#pragma once

#include <cstddef>
#include <cstdint>

#include "programmers/ModuleProgrammer.h"

class CLw82Programmer : private CModuleProgrammer {
 public:
  static constexpr uint8_t kStart = 0x00;
  static constexpr size_t kBlockBytes = 128;
  static constexpr size_t kWindowBytes = 8192;  // 64 blocks unacknowledged
  static constexpr int kAckTimeoutMs = 10000;

  CLw82Programmer(CUpgradeSetup& setup, CModuleTransfer& transfer);

  // One attempt (a round of CModuleTransfer::RunWithRetry); records the Video 1 result text.
  bool Run();
};
