// The ZP41 module's VXP as the simulated unit runs it (module loader of 4339 bytes, ready
// "Video.Upgrade=VXP"). Two rounds, serial flash then parallel flash: "OK" in program mode;
// a big-endian size and that many bytes of device driver, "OK"; a big-endian flash size
// and the flash in 256-byte blocks with "OK" each and at most 28 unacknowledged; its
// CRC-32 big-endian. The parallel flash comes from byte 256 to its end and then its first
// 256 bytes; the module puts it back in order and answers the CRC-32 of the natural order.
// It then reboots into the text protocol.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include "sim/SimBlockReceiver.h"
#include "sim/SimFlash.h"
#include "sim/SimModulePiece.h"
#include "sim/SimSizeField.h"

enum class CSimVxpFault {
  kNone,
  kWrongProgramMode,        // the first "OK" comes as "NO"
  kWrongSecondProgramMode,  // the "OK" after the serial flash checksum comes as "NO"
  kNoSerialDriverOk,
  kNoParallelDriverOk,
};

// The transfers of a load, for block faults.
enum class CSimVxpTransfer { kSerialFlash, kParallelBody, kParallelHead };

class CSimVxp : public CSimModulePiece {
 public:
  static constexpr size_t kBlockBytes = 256;
  static constexpr int kWindowBlocks = 28;
  static constexpr size_t kHeadBytes = 256;  // the parallel flash's first bytes, sent last
  // From the last answer to the text protocol: the unit is back well before the loader's
  // next command, even with the settling pause after a load shortened as tests do.
  static constexpr std::chrono::milliseconds kReboot{5};

  CSimVxp();

  // Any thread.
  void SetFault(CSimVxpFault fault);
  void SetBlockFault(CSimVxpTransfer transfer, CSimBlockFault fault, size_t block);
  // The "OK" that follows the serial flash checksum leaves this much later.
  void SetSecondProgramModeDelay(std::chrono::milliseconds delay);
  std::string SerialDriver() const;
  std::string ParallelDriver() const;
  const CSimFlash& SerialFlash() const { return m_flash[0]; }
  const CSimFlash& ParallelFlash() const { return m_flash[1]; }
  // Lengths of the parallel flash transfers of the last load: body, head.
  std::pair<size_t, size_t> ParallelTransfers() const;

 protected:
  void OnStart(CSimLink& link) override;
  void OnData(CSimLink& link, const uint8_t* data, size_t size) override;

 private:
  enum class Stage { kDriverSize, kDriver, kFlashSize, kFlash, kDone };

  // m_mutex not held, below.
  size_t TakeDriver(CSimLink& link, const uint8_t* data, size_t size);
  void StartFlash(CSimLink& link, uint32_t size);
  void StartTransfer(CSimVxpTransfer transfer, size_t bytes);
  void EndTransfer(CSimLink& link);

  CSimBlockReceiver m_receiver{*this};
  CSimFlash m_flash[2];
  mutable std::mutex m_mutex;  // guards everything below
  CSimVxpFault m_fault = CSimVxpFault::kNone;
  CSimVxpTransfer m_blockFaultTransfer = CSimVxpTransfer::kSerialFlash;
  CSimBlockFault m_blockFault = CSimBlockFault::kNone;
  size_t m_blockFaultBlock = 0;
  std::chrono::milliseconds m_secondDelay{0};
  std::string m_driver[2];
  std::pair<size_t, size_t> m_parallelTransfers{0, 0};
  // Service thread state of the load.
  int m_round = 0;  // 0 serial, 1 parallel
  Stage m_stage = Stage::kDriverSize;
  CSimSizeField m_size;
  uint32_t m_driverBytes = 0;
  CSimVxpTransfer m_transfer = CSimVxpTransfer::kSerialFlash;
};
