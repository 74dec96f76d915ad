// Loading the ZP25, ZP25e, ZP61 and ZP63 video modules without any window: after the module
// loader and the module's "BOOT", three sections (the module's microcontroller and two SPI
// flashes) are each announced by size, erased or skipped, sent in acknowledged blocks and
// checked by CRC-32. The ZP61 step runs it on its worker.
#pragma once

#include <cstddef>
#include <cstdint>

#include "programmers/ModuleProgrammer.h"

class CZp61Programmer : private CModuleProgrammer {
 public:
  static constexpr int kSectionCount = 3;
  static constexpr int kBootByteTimeoutMs = 5000;  // per byte before "BOOT"
  // The module has erased the section's flash, or taken the size 0 of an empty one.
  static constexpr int kEraseTimeoutMs = 3000;
  static constexpr size_t kWindowBytes = 2048;
  static constexpr int kAckTimeoutMs = 3000;

  struct Section {
    const wxChar* name;  // in the log lines
    size_t blockBytes;
  };
  static const Section kSections[kSectionCount];

  CZp61Programmer(CUpgradeSetup& setup, CModuleTransfer& transfer);

  // One attempt at the whole module; writes the Video 1 result text. True = programmed.
  bool Run();

 private:
  bool ProgramSection(const Section& section, const uint8_t* data, uint32_t size);
};
