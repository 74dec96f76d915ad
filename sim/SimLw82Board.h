// The LW82 video board's loader as the simulated unit runs it (module loader of 2429
// bytes, ready "Main.Upgrade=LW82"): the start byte 0x00; "OK"; the whole 512 KiB image
// in blocks of 128 bytes, at most 64 unacknowledged; the CRC-32 of the image written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sim/SimFlashModule.h"

class CSimLw82Board : public CSimFlashModule {
 public:
  static constexpr uint8_t kStart = 0x00;
  static constexpr size_t kFlashBytes = 0x80000;
  static constexpr size_t kBlockBytes = 128;
  static constexpr int kWindowBlocks = 64;

  CSimLw82Board();

 protected:
  size_t ImageBytes(const std::string& request, std::string& refusal) const override;
};
