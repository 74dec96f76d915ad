// Loading the Q86 front-panel display controller's flash, without any window: the image
// with its erased tail trimmed to whole 512-byte blocks, sent after a program-mode request
// and checked by the controller's CRC-32. The LCD step runs it on its worker.
#pragma once

#include <cstddef>
#include <cstdint>

#include "programmers/ModuleProgrammer.h"

class CLcdProgrammer : private CModuleProgrammer {
 public:
  // Program-mode request: the flash address where the image begins, then the block count.
  static constexpr uint32_t kFlashStart = 0x1D000000;
  static constexpr size_t kBlockBytes = 512;
  static constexpr size_t kWindowBytes = 8192;  // 16 blocks unacknowledged
  static constexpr int kAckTimeoutMs = 2000;

  CLcdProgrammer(CUpgradeSetup& setup, CModuleTransfer& transfer);

  // One attempt (a round of CModuleTransfer::RunWithRetry); records the LCD result text.
  bool Run();

  // The bytes to send of an image of size bytes: its erased tail dropped and the rest
  // raised to whole blocks; 0 when every byte is erased. Never more than size when size
  // is a whole number of blocks.
  static size_t DownloadLength(const uint8_t* image, size_t size);
};
