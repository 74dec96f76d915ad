// Loading the DQ86 DSP module's firmware (the module loader calls it DQ34), without any
// window: the image's own 8-byte header, the payload in acknowledged 256-byte blocks and
// the module's final "OK" once it has verified what it wrote. The DQ34 step runs it.
#pragma once

#include <cstddef>

#include "programmers/ModuleProgrammer.h"

class CDq34Programmer : private CModuleProgrammer {
 public:
  // Block count and check value, read by the module itself; sent unchanged.
  static constexpr size_t kHeaderBytes = 8;
  static constexpr int kHeaderAckTimeoutMs = 3000;
  static constexpr size_t kBlockBytes = 256;
  static constexpr size_t kWindowBytes = 8192;  // 32 blocks unacknowledged
  static constexpr int kBlockAckTimeoutMs = 3000;
  // The module verifies the written image before its last "OK".
  static constexpr int kVerifyTimeoutMs = 10000;

  CDq34Programmer(CUpgradeSetup& setup, CModuleTransfer& transfer);

  // One programming run with the catalogue's image; sets the DSP result text.
  bool Run();
};
