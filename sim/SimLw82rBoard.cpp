// Sector checksums, flags, the packed sector transfer and the final pass of the simulated
// LW82R board.
#include "sim/SimLw82rBoard.h"

#include <zlib.h>

#include <algorithm>

namespace {

// Four bytes, most significant first: 0x12345678 gives 0x12 0x34 0x56 0x78, the byte order of the
// current checksum pass.
std::string BigEndian(uint32_t value) {
  std::string bytes;
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(value >> shift);
  return bytes;
}

// A negative limit such as kAllChecksums means the whole count; otherwise the smaller of the two,
// so a limit of 5 gives 5 sectors and 200 gives all 112.
size_t Limit(int limit, size_t all) {
  return limit < 0 ? all : std::min(all, static_cast<size_t>(limit));
}

}  // namespace

CSimLw82rBoard::CSimLw82rBoard() : CSimModulePiece("LW82R board") {}

void CSimLw82rBoard::SetCurrentChecksumLimit(int count) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_currentLimit = count;
}

void CSimLw82rBoard::SetFinalChecksumLimit(int count) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_finalLimit = count;
}

void CSimLw82rBoard::SetFlagsAnswer(CSimRequestAnswer answer) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_flagsAnswer = answer;
}

void CSimLw82rBoard::SetDecayingSector(int sector) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_decayingSector = sector;
}

std::string CSimLw82rBoard::Flags() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_flags;
}

// Takes a snapshot of the flash and computes one zlib CRC-32 per 64 KiB sector, in sector order,
// giving kSectorCount entries.
std::vector<uint32_t> CSimLw82rBoard::SectorCrcs() const {
  const std::string flash = m_flash.Bytes();
  std::vector<uint32_t> crcs;
  for (size_t i = 0; i < kSectorCount; ++i) {
    const auto* sector = reinterpret_cast<const Bytef*>(flash.data() + i * kSectorBytes);
    crcs.push_back(static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), sector, kSectorBytes)));
  }
  return crcs;
}

// Each load starts by waiting for the start byte and forgets the previous flags and flagged
// sectors; the flash content and the configured faults carry over.
void CSimLw82rBoard::OnStart(CSimLink&) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_stage = Stage::kStart;
  m_flags.clear();
  m_flagged.clear();
}

// Each stage handler returns how many bytes it took, so one chunk can finish one stage and start
// the next. The stage is read under the mutex, which is released before the handler runs because
// the handlers lock it themselves.
void CSimLw82rBoard::OnData(CSimLink& link, const uint8_t* data, size_t size) {
  while (size > 0 && IsRunning()) {
    Stage stage;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      stage = m_stage;
    }
    size_t taken = size;
    switch (stage) {
      case Stage::kStart:
        taken = OnStartByte(link, data, size);
        break;
      case Stage::kFlags:
        taken = OnFlags(link, data, size);
        break;
      case Stage::kSectors: {
        std::vector<size_t> flagged;
        {
          std::lock_guard<std::mutex> lock(m_mutex);
          flagged = m_flagged;
        }
        // The flagged sectors arrive packed back to back, so a block's packed offset picks a slot
        // in the flagged list. With sectors 3 and 7 flagged, block 512 has packed offset 65536,
        // which is slot 1, so it is written at 7 * 65536 + 0.
        taken = m_receiver.Feed(link, data, size, [&](size_t index, const std::string& block) {
          const size_t packed = index * kBlockBytes;
          m_flash.Write(flagged[packed / kSectorBytes] * kSectorBytes + packed % kSectorBytes,
                        block);
        });
        // A receiver failure is reported first; only a complete transfer leads on to the final
        // pass.
        if (m_receiver.HasFailed()) {
          Fail(link, m_receiver.Failure(), m_receiver.FailureKind());
        } else if (m_receiver.IsDone()) {
          FinalPass(link);
        }
        break;
      }
      // Nothing may follow the final checksums, so the whole remainder is consumed in one failure.
      case Stage::kDone:
        Fail(link, std::to_string(size) + " bytes after the final checksums");
        break;
    }
    data += taken;
    size -= taken;
  }
}

// Only the first byte is looked at, and it is consumed even when wrong. The stage moves to kFlags
// before the checksums go out.
size_t CSimLw82rBoard::OnStartByte(CSimLink& link, const uint8_t* data, size_t) {
  if (data[0] != kStart) {
    Fail(link, "start byte " + std::to_string(data[0]));
    return 1;
  }
  int limit;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stage = Stage::kFlags;
    limit = m_currentLimit;
  }
  const std::vector<uint32_t> crcs = SectorCrcs();
  const size_t count = Limit(limit, kSectorCount);
  std::string answer;
  // The checksums are concatenated, four bytes each, into a single answer; a full pass of 112
  // sectors sends 448 bytes.
  for (size_t i = 0; i < count; ++i) answer += BigEndian(crcs[i]);
  Record(link, CSimEventKind::kStage, std::to_string(count) + " current checksums");
  Answer(link, answer);
  // A pass that is cut short still sends what it has before the load fails.
  if (count < kSectorCount) {
    Fail(link, "stopped after " + std::to_string(count) + " current checksums",
         CSimEventKind::kFault);
  }
  return 1;
}

// Flags may arrive spread over several calls. They accumulate up to kSectorCount, and no more than
// that is taken from the chunk, so any later bytes are left for the next stage.
size_t CSimLw82rBoard::OnFlags(CSimLink& link, const uint8_t* data, size_t size) {
  std::string flags;
  size_t take;
  CSimRequestAnswer answer;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    take = std::min(size, kSectorCount - m_flags.size());
    m_flags.append(reinterpret_cast<const char*>(data), take);
    if (m_flags.size() < kSectorCount) return take;
    flags = m_flags;
    answer = m_flagsAnswer;
  }
  std::vector<size_t> flagged;
  for (size_t i = 0; i < kSectorCount; ++i) {
    // Any flag other than 0 or 1 fails the load, naming the first offending sector.
    if (flags[i] > 1) {
      Fail(link, "flag " + std::to_string(static_cast<uint8_t>(flags[i])) + " for sector " +
                     std::to_string(i));
      return take;
    }
    if (flags[i] == 1) flagged.push_back(i);
  }
  Record(link, CSimEventKind::kStage, std::to_string(flagged.size()) + " sectors flagged");
  // The configured flags answer applies only after the flags have been checked and the flagged
  // count recorded.
  if (answer == CSimRequestAnswer::kSilent) {
    Fail(link, "flags not answered", CSimEventKind::kFault);
    return take;
  }
  if (answer == CSimRequestAnswer::kNo) {
    Answer(link, CSimFlashModule::kNo);
    Fail(link, "flags answered NO", CSimEventKind::kFault);
    return take;
  }
  {
    // The flagged list and the sector stage are committed only on the path that answers with an
    // acknowledgement.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_flagged = flagged;
    m_stage = Stage::kSectors;
  }
  Answer(link, CSimBlockReceiver::kAck);
  // With no sector flagged there is nothing to receive, so the final pass follows at once.
  // Otherwise two flagged sectors mean 131072 bytes, or 1024 blocks.
  if (flagged.empty()) {
    FinalPass(link);
  } else {
    m_receiver.Start(flagged.size() * kSectorBytes, kBlockBytes, kWindowBlocks);
  }
  return take;
}

void CSimLw82rBoard::FinalPass(CSimLink& link) {
  int decaying;
  int limit;
  {
    // The stage becomes kDone first. The decaying sector is read and reset to -1 in the same step,
    // so it strikes only once.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stage = Stage::kDone;
    decaying = m_decayingSector;
    m_decayingSector = -1;
    limit = m_finalLimit;
  }
  // An out-of-range sector number is ignored. Inverting the sector's first byte changes that
  // sector's CRC, so the final pass differs from what was written.
  if (decaying >= 0 && static_cast<size_t>(decaying) < kSectorCount) {
    const size_t at = decaying * kSectorBytes;
    m_flash.Write(at, std::string(1, static_cast<char>(~m_flash.Bytes()[at])));
    Record(link, CSimEventKind::kFault, "sector " + std::to_string(decaying) + " decayed");
  }
  const std::vector<uint32_t> crcs = SectorCrcs();
  const size_t count = Limit(limit, kSectorCount);
  // Unlike the current pass, each checksum here goes out as its own AnswerChecksum.
  for (size_t i = 0; i < count; ++i) AnswerChecksum(link, crcs[i]);
  // Only a full final pass finishes the load and schedules the kReboot delay.
  if (count < kSectorCount) {
    Fail(link, "stopped after " + std::to_string(count) + " final checksums",
         CSimEventKind::kFault);
  } else {
    Finish(link, kReboot);
  }
}
