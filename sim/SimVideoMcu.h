// The ZP41 video microcontroller as the simulated unit runs it (module loader of 2559
// bytes, ready "Video.Upgrade=MCU"): "OK" in program mode, "OK" once erased, the
// 90112-byte image in 128-byte blocks with "OK" each and at most 64 unacknowledged, then
// for every block 0x00 and the block's 8-bit sum. It then reboots into the text protocol.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "sim/SimBlockReceiver.h"
#include "sim/SimFlash.h"
#include "sim/SimModulePiece.h"

enum class CSimVideoMcuFault {
  kNone,
  kNoProgramMode,  // neither "OK"
  kEraseFailed,    // the program-mode "OK", then "NO" for the erase
  kWrongSum,       // the fault's block is answered with 0x00 and its sum + 1
  kWrongLead,      // the fault's block is answered with 0x01 and its right sum
  kStopReplying,   // no replies from the fault's block on
};

class CSimVideoMcu : public CSimModulePiece {
 public:
  static constexpr size_t kImageBytes = 0x16000;
  static constexpr size_t kBlockBytes = 128;
  static constexpr int kWindowBlocks = 64;
  static constexpr uint8_t kReplyLead = 0x00;
  // From the last answer to the text protocol: the unit is back well before the loader's
  // next command, even with the settling pause after a load shortened as tests do.
  static constexpr std::chrono::milliseconds kReboot{5};

  CSimVideoMcu();

  // Any thread. Block faults of the transfer through Receiver().
  void SetFault(CSimVideoMcuFault fault, size_t block = 0);
  CSimBlockReceiver& Receiver() { return m_receiver; }
  const CSimFlash& Flash() const { return m_flash; }

 protected:
  void OnStart(CSimLink& link) override;
  void OnData(CSimLink& link, const uint8_t* data, size_t size) override;

 private:
  CSimBlockReceiver m_receiver{*this};
  CSimFlash m_flash{kImageBytes};
  mutable std::mutex m_mutex;  // guards the fault
  CSimVideoMcuFault m_fault = CSimVideoMcuFault::kNone;
  size_t m_faultBlock = 0;
};
