// The main-firmware loader as the simulated unit runs it (module loader of 2815 bytes,
// ready "Main.Upgrade=MCU"): takes the 256 KiB image in 1024-byte blocks sent from the
// top of the image down, at most 8 unacknowledged, "OK" per block, puts them back in
// natural order into its flash and answers the CRC-32 of what it received, big-endian.
// It then reboots into the new firmware (the text protocol).
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/SimBlockReceiver.h"
#include "sim/SimFlash.h"
#include "sim/SimModulePiece.h"

class CSimMainFirmware : public CSimModulePiece {
 public:
  static constexpr size_t kImageBytes = 0x40000;  // the microcontroller's program flash
  static constexpr size_t kBlockBytes = 1024;
  static constexpr int kWindowBlocks = 8;
  // From the checksum to the text protocol; the loader sends a break and waits 2 s.
  static constexpr std::chrono::milliseconds kReboot{500};

  CSimMainFirmware();

  // Any thread. Faults: CSimModulePiece::SetWrongChecksum for a wrong CRC, Receiver()
  // for the block faults.
  CSimBlockReceiver& Receiver() { return m_receiver; }
  const CSimFlash& Flash() const { return m_flash; }
  // True from the start of a load until an image has come in whole: a unit whose main
  // firmware load was cut short has no firmware to start.
  bool IsFirmwareMissing() const { return m_missing; }
  // A unit found in its boot loader has no firmware to start either.
  void SetFirmwareMissing() { m_missing = true; }
  // Tests that shrink the loader's long waits shrink the reboot with them, so the loader's
  // settle after its break still outlasts it, as on a real unit. Before a load starts.
  void SetRebootTime(std::chrono::milliseconds reboot) { m_reboot = reboot; }

 protected:
  void OnStart(CSimLink& link) override;
  void OnData(CSimLink& link, const uint8_t* data, size_t size) override;

 private:
  CSimBlockReceiver m_receiver{*this};
  CSimFlash m_flash{kImageBytes};
  std::atomic<bool> m_missing{false};
  std::atomic<std::chrono::milliseconds> m_reboot{kReboot};
};
