// The Q86 front-panel display controller's loader as the simulated unit runs it (module
// loader of 1527 bytes, ready "Main.Upgrade=LCD"): a request of the start address
// 0x1D000000 and a block count, 4 bytes each, big-endian; "OK"; the blocks of 512 bytes,
// at most 16 unacknowledged; the CRC-32 of the blocks written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sim/SimFlashModule.h"

class CSimLcdController : public CSimFlashModule {
 public:
  static constexpr uint32_t kFlashStart = 0x1D000000;
  static constexpr size_t kFlashBytes = 0x80000;
  static constexpr size_t kBlockBytes = 512;
  static constexpr int kWindowBlocks = 16;
  static constexpr size_t kRequestBytes = 8;

  CSimLcdController();

 protected:
  size_t ImageBytes(const std::string& request, std::string& refusal) const override;
};
