// Program mode, erase, blocks and per-block sums of the simulated ZP41 video microcontroller.
#include "sim/SimVideoMcu.h"

#include <string>

CSimVideoMcu::CSimVideoMcu() : CSimModulePiece("video MCU") {}

// Fault and block are stored together under one lock; OnStart and OnData copy them under the same
// lock, so they never pair one call's fault with another call's block.
void CSimVideoMcu::SetFault(CSimVideoMcuFault fault, size_t block) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_fault = fault;
  m_faultBlock = block;
}

// Only the fault kind is needed here; a fault set after this copy takes effect in OnData or at the
// next start.
void CSimVideoMcu::OnStart(CSimLink& link) {
  CSimVideoMcuFault fault;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    fault = m_fault;
  }
  // The flash is erased to the full image and the receiver is armed before any answer, so each
  // load begins with both reset, fault or not.
  m_flash.Erase(kImageBytes);
  m_receiver.Start(kImageBytes, kBlockBytes, kWindowBlocks);
  if (fault == CSimVideoMcuFault::kNoProgramMode) {
    Fail(link, "no program mode", CSimEventKind::kFault);
    return;
  }
  // The first OK stands for program mode and the one below for the finished erase; kEraseFailed
  // sends the first and then the wrong answer.
  Answer(link, CSimBlockReceiver::kAck);
  if (fault == CSimVideoMcuFault::kEraseFailed) {
    Answer(link, CSimBlockReceiver::kWrongAck);
    Fail(link, "erase failed", CSimEventKind::kFault);
    return;
  }
  Record(link, CSimEventKind::kStage, "erased");
  Answer(link, CSimBlockReceiver::kAck);
}

void CSimVideoMcu::OnData(CSimLink& link, const uint8_t* data, size_t size) {
  // Each completed block is written at its index times the block size; for example, block 3 lands
  // at byte 384.
  m_receiver.Feed(link, data, size, [this](size_t index, const std::string& block) {
    m_flash.Write(index * kBlockBytes, block);
  });
  if (m_receiver.HasFailed()) {
    Fail(link, m_receiver.Failure(), m_receiver.FailureKind());
    return;
  }
  // Replies are built only once the whole image is in; until then nothing beyond the receiver's
  // own answers goes out.
  if (!m_receiver.IsDone()) return;
  CSimVideoMcuFault fault;
  size_t faultBlock;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    fault = m_fault;
    faultBlock = m_faultBlock;
  }
  const std::string image = m_flash.Bytes();
  std::string replies;
  // The 90112-byte image gives blocks 0 to 703; the inner bound also stops at the image end, so a
  // short last block would be summed over its own bytes only.
  for (size_t block = 0; block * kBlockBytes < image.size(); ++block) {
    // Blocks before the fault block still get their pairs, and "verified" and the reboot follow
    // anyway; for example, fault block 10 sends 10 pairs.
    if (fault == CSimVideoMcuFault::kStopReplying && block >= faultBlock) {
      Record(link, CSimEventKind::kFault, "no replies from block " + std::to_string(block));
      break;
    }
    uint8_t sum = 0;
    for (size_t i = block * kBlockBytes; i < (block + 1) * kBlockBytes && i < image.size(); ++i) {
      // The sum wraps modulo 256; for example, 0xFF plus 0x02 gives 0x01.
      sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(image[i]));
    }
    uint8_t lead = kReplyLead;
    if (block == faultBlock && fault == CSimVideoMcuFault::kWrongSum) {
      ++sum;
      Record(link, CSimEventKind::kFault, "wrong sum for block " + std::to_string(block));
    } else if (block == faultBlock && fault == CSimVideoMcuFault::kWrongLead) {
      lead = kReplyLead + 1;
      Record(link, CSimEventKind::kFault, "wrong lead byte for block " + std::to_string(block));
    }
    // Every pair is collected into one string and answered in a single call after the loop.
    replies += static_cast<char>(lead);
    replies += static_cast<char>(sum);
  }
  Record(link, CSimEventKind::kStage, "verified");
  Answer(link, replies);
  Finish(link, kReboot);
}
