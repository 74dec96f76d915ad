// The ZP61-family video module as the simulated unit runs it (module loader of 2163 bytes,
// ready "Main.Upgrade=ZP61"): optional noise, then "BOOT"; then for each of the sections
// "MCU", "SPI Flash 1" and "SPI Flash 2" a big-endian size, "OK" once the section is
// erased (or skipped when the size is 0), the section in acknowledged blocks of 512, 256
// and 256 bytes with a 2048-byte window, and its CRC-32 big-endian. It then reboots into
// the text protocol.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "sim/SimBlockReceiver.h"
#include "sim/SimFlash.h"
#include "sim/SimModulePiece.h"
#include "sim/SimSizeField.h"

enum class CSimZp61Fault {
  kNone,
  kNoBoot,      // the noise, but no "BOOT"
  kNoEraseOk,   // no "OK" after the size of the fault's section
  kNoChecksum,  // no CRC-32 after the fault's section
};

class CSimZp61Module : public CSimModulePiece {
 public:
  static constexpr int kSectionCount = 3;
  static constexpr size_t kBlockBytes[kSectionCount] = {512, 256, 256};
  static constexpr size_t kWindowBytes = 2048;
  // From the last answer to the text protocol: the unit is back well before the loader's
  // next command, even with the settling pause after a load shortened as tests do.
  static constexpr std::chrono::milliseconds kReboot{5};

  CSimZp61Module();

  // Any thread. Bytes the module sends before "BOOT".
  void SetNoise(const std::string& bytes);
  void SetFault(CSimZp61Fault fault, int section = 0);
  // A block fault in one section's transfer (block counted from 0 in that section).
  void SetBlockFault(int section, CSimBlockFault fault, size_t block);
  const CSimFlash& Flash(int section) const { return m_flash[section]; }
  // The sizes announced in the last load, in order.
  std::vector<uint32_t> Announced() const;
  // The most blocks unacknowledged in each section's transfer of the last load.
  std::array<int, kSectionCount> MaxOutstanding() const;
  // The block receiver all three sections go through.
  CSimBlockReceiver& Receiver() { return m_receiver; }

 protected:
  void OnStart(CSimLink& link) override;
  void OnData(CSimLink& link, const uint8_t* data, size_t size) override;

 private:
  void StartSection(CSimLink& link, uint32_t size);
  void EndSection(CSimLink& link);

  CSimBlockReceiver m_receiver{*this};
  std::array<CSimFlash, kSectionCount> m_flash;
  mutable std::mutex m_mutex;  // guards everything below
  std::string m_noise;
  CSimZp61Fault m_fault = CSimZp61Fault::kNone;
  int m_faultSection = 0;
  int m_blockFaultSection = -1;
  CSimBlockFault m_blockFault = CSimBlockFault::kNone;
  size_t m_blockFaultBlock = 0;
  std::vector<uint32_t> m_announced;
  std::array<int, kSectionCount> m_maxOutstanding{};
  // Service thread state of the load.
  int m_section = 0;
  bool m_receiving = false;
  CSimSizeField m_size;
};
