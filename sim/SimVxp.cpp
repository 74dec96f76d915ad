// Device drivers, flash transfers, parallel-image reassembly and CRC-32 answers of the
// simulated ZP41 VXP.
#include "sim/SimVxp.h"

#include <algorithm>

#include "sim/SimCrc32.h"

namespace {

// Indexed by m_round, 0 for the serial and 1 for the parallel round; used in stage records and
// failure texts.
const char* const kRoundNames[2] = {"serial", "parallel"};

}  // namespace

CSimVxp::CSimVxp() : CSimModulePiece("VXP") {}

void CSimVxp::SetFault(CSimVxpFault fault) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_fault = fault;
}

// The block fault applies to one transfer only; StartTransfer hands it to the receiver when that
// transfer begins, so body and head faults stay apart.
void CSimVxp::SetBlockFault(CSimVxpTransfer transfer, CSimBlockFault fault, size_t block) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_blockFaultTransfer = transfer;
  m_blockFault = fault;
  m_blockFaultBlock = block;
}

void CSimVxp::SetSecondProgramModeDelay(std::chrono::milliseconds delay) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_secondDelay = delay;
}

// Copied under the lock because the service thread appends to the drivers while a load runs.
std::string CSimVxp::SerialDriver() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_driver[0];
}

std::string CSimVxp::ParallelDriver() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_driver[1];
}

std::pair<size_t, size_t> CSimVxp::ParallelTransfers() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_parallelTransfers;
}

// All load state is reset here, so a second load starts at the serial round with empty drivers and
// zero parallel lengths.
void CSimVxp::OnStart(CSimLink& link) {
  bool wrong;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_round = 0;
    m_stage = Stage::kDriverSize;
    m_size.Reset();
    m_driver[0].clear();
    m_driver[1].clear();
    m_parallelTransfers = {0, 0};
    wrong = m_fault == CSimVxpFault::kWrongProgramMode;
  }
  if (wrong) {
    Answer(link, CSimBlockReceiver::kWrongAck);
    Fail(link, "wrong program-mode answer", CSimEventKind::kFault);
    return;
  }
  Answer(link, CSimBlockReceiver::kAck);
}

void CSimVxp::OnData(CSimLink& link, const uint8_t* data, size_t size) {
  size_t taken = 0;
  // One chunk can span several stages, such as a driver's last bytes followed by the flash size,
  // so the stage is read again on every pass. The loop also ends once IsRunning is false, leaving
  // the rest untaken.
  while (taken < size && IsRunning()) {
    Stage stage;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      stage = m_stage;
    }
    switch (stage) {
      case Stage::kDriverSize:
      case Stage::kFlashSize: {
        uint32_t value = 0;
        bool complete;
        {
          std::lock_guard<std::mutex> lock(m_mutex);
          // A size field can be split across chunks; Feed takes only the bytes it still needs and
          // counts them in taken.
          taken += m_size.Feed(data + taken, size - taken);
          complete = m_size.IsComplete();
          value = m_size.Value();
          // Reset at once, so the next size field, whether the flash size or the parallel round's
          // driver size, starts empty.
          if (complete) m_size.Reset();
          if (complete && stage == Stage::kDriverSize) {
            m_driverBytes = value;
            m_stage = Stage::kDriver;
          }
        }
        if (complete && stage == Stage::kFlashSize) StartFlash(link, value);
        // An empty driver is complete at once.
        if (complete && stage == Stage::kDriverSize && value == 0) TakeDriver(link, data, 0);
        break;
      }
      case Stage::kDriver:
        taken += TakeDriver(link, data + taken, size - taken);
        break;
      case Stage::kFlash: {
        int round;
        CSimVxpTransfer transfer;
        {
          std::lock_guard<std::mutex> lock(m_mutex);
          round = m_round;
          transfer = m_transfer;
        }
        // Serial blocks and the parallel body go in order; the head goes to the front.
        const size_t base = transfer == CSimVxpTransfer::kParallelBody ? kHeadBytes : 0;
        // With base 256, block 0 of the parallel body lands at byte 256, while the head transfer
        // has base 0 and fills bytes 0 to 255.
        taken += m_receiver.Feed(link, data + taken, size - taken,
                                 [&](size_t index, const std::string& block) {
                                   m_flash[round].Write(base + index * kBlockBytes, block);
                                 });
        if (m_receiver.HasFailed()) {
          Fail(link, m_receiver.Failure(), m_receiver.FailureKind());
        } else if (m_receiver.IsDone()) {
          EndTransfer(link);
        }
        break;
      }
      case Stage::kDone:
        // Any byte after the parallel round fails the load, with the number of unused bytes in the
        // text.
        Fail(link, std::to_string(size - taken) + " bytes after the parallel flash");
        return;
    }
  }
}

size_t CSimVxp::TakeDriver(CSimLink& link, const uint8_t* data, size_t size) {
  int round;
  bool complete;
  bool answer;
  size_t count;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    round = m_round;
    // Takes no more than the driver still lacks; for example, a 1000-byte driver with 600 held and
    // a 500-byte chunk takes 400, leaving 100 for the flash size.
    count = std::min<size_t>(size, m_driverBytes - m_driver[round].size());
    m_driver[round].append(reinterpret_cast<const char*>(data), count);
    complete = m_driver[round].size() == m_driverBytes;
    // The stage moves on under the same lock even when the OK is withheld, so later bytes are read
    // as a flash size.
    if (complete) m_stage = Stage::kFlashSize;
    answer = !(round == 0 ? m_fault == CSimVxpFault::kNoSerialDriverOk
                          : m_fault == CSimVxpFault::kNoParallelDriverOk);
  }
  // Nothing is answered until the driver is whole.
  if (!complete) return count;
  const std::string name = kRoundNames[round];
  if (!answer) {
    Fail(link, "no OK after the " + name + " device driver", CSimEventKind::kFault);
    return count;
  }
  Record(link, CSimEventKind::kStage,
         name + " device driver of " + std::to_string(m_driverBytes) + " bytes");
  Answer(link, CSimBlockReceiver::kAck);
  return count;
}

void CSimVxp::StartFlash(CSimLink& link, uint32_t size) {
  int round;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    round = m_round;
    m_stage = Stage::kFlash;
  }
  Record(link, CSimEventKind::kStage,
         std::string(kRoundNames[round]) + " flash of " + std::to_string(size) + " bytes");
  m_flash[round].Erase(size);
  if (round == 0) {
    StartTransfer(CSimVxpTransfer::kSerialFlash, size);
  } else if (size < kHeadBytes) {
    Fail(link, "parallel flash of " + std::to_string(size) + " bytes has no whole head");
    return;
  } else if (size == kHeadBytes) {
    StartTransfer(CSimVxpTransfer::kParallelHead, kHeadBytes);
  } else {
    StartTransfer(CSimVxpTransfer::kParallelBody, size - kHeadBytes);
  }
  // An empty serial flash has no blocks: its checksum follows at once.
  if (m_receiver.IsDone()) EndTransfer(link);
}

void CSimVxp::StartTransfer(CSimVxpTransfer transfer, size_t bytes) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_transfer = transfer;
    m_receiver.SetFault(m_blockFaultTransfer == transfer ? m_blockFault : CSimBlockFault::kNone,
                        m_blockFaultBlock);
    // Kept for ParallelTransfers: first is the body length, second the head length.
    if (transfer == CSimVxpTransfer::kParallelBody) m_parallelTransfers.first = bytes;
    if (transfer == CSimVxpTransfer::kParallelHead) m_parallelTransfers.second = bytes;
  }
  // Started outside the lock, after the fault is set, as the helpers expect m_mutex not to be
  // held.
  m_receiver.Start(bytes, kBlockBytes, kWindowBlocks);
}

void CSimVxp::EndTransfer(CSimLink& link) {
  int round;
  CSimVxpTransfer transfer;
  bool wrongSecond;
  std::chrono::milliseconds delay;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    round = m_round;
    transfer = m_transfer;
    wrongSecond = m_fault == CSimVxpFault::kWrongSecondProgramMode;
    delay = m_secondDelay;
  }
  // The end of the body gets no answer; the head follows at once, so the checksum covers the whole
  // reassembled flash.
  if (transfer == CSimVxpTransfer::kParallelBody) {
    StartTransfer(CSimVxpTransfer::kParallelHead, kHeadBytes);
    return;
  }
  // The flash holds the parallel bytes in natural order, because the body was written from offset
  // 256 and the head at 0.
  AnswerChecksum(link, SimCrc32(m_flash[round].Bytes()));
  if (round == 1) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stage = Stage::kDone;
    }
    Finish(link, kReboot);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The serial round moves to the parallel one; m_size was already reset when the flash size
    // completed.
    m_round = 1;
    m_stage = Stage::kDriverSize;
    m_driverBytes = 0;
  }
  if (wrongSecond) {
    Answer(link, CSimBlockReceiver::kWrongAck);
    Fail(link, "wrong program-mode answer for the parallel flash", CSimEventKind::kFault);
    return;
  }
  // While the answer waits, the loader is quiet; the line counts as busy until it leaves.
  Answer(link, CSimBlockReceiver::kAck, delay);
}
