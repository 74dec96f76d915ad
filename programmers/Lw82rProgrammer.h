// Loading the LW82R video board (video modules ZP23 and HV9), without any window: the
// board reports the CRC-32 of each of its 112 sectors of 64 KiB, only the sectors that
// differ from the image are sent, and every sector's CRC-32 is compared again afterwards.
// The LW82R step runs it on its worker.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "programmers/ModuleProgrammer.h"

class CLw82rProgrammer : private CModuleProgrammer {
 public:
  static constexpr size_t kSectorBytes = 0x10000;
  static constexpr size_t kSectorCount = 112;
  static constexpr size_t kImageBytes = kSectorBytes * kSectorCount;  // 0x700000
  static constexpr uint8_t kStart = 0x00;
  static constexpr int kSectorChecksumTimeoutMs = 5000;  // each of the 112, both passes
  static constexpr size_t kBlockBytes = 128;
  static constexpr size_t kWindowBytes = 8192;  // 64 blocks unacknowledged
  static constexpr int kAckTimeoutMs = 10000;

  using SectorChecksums = std::array<uint32_t, kSectorCount>;

  CLw82rProgrammer(CUpgradeSetup& setup, CModuleTransfer& transfer);

  // One attempt (a round of CModuleTransfer::RunWithRetry); records the Video 1 result text.
  bool Run();

  // The CRC-32 of each sector of a kImageBytes image.
  static SectorChecksums SectorCrcs(const uint8_t* image);

 private:
  // The board's checksum of every sector after the transfer against the image's. All of
  // them are read even after a mismatch, so the line is clean for the next attempt.
  bool CheckSectors(const SectorChecksums& expected);
};
