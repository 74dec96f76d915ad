// Sections, erase, blocks and CRC-32 answers of the simulated ZP61-family module.
#include "sim/SimZp61Module.h"

#include "sim/SimCrc32.h"

namespace {

// Indexed by m_section; the sections are taken in this order, one size field each.
const char* const kSectionNames[CSimZp61Module::kSectionCount] = {"MCU", "SPI Flash 1",
                                                                  "SPI Flash 2"};

}  // namespace

CSimZp61Module::CSimZp61Module() : CSimModulePiece("ZP61 module") {}

void CSimZp61Module::SetNoise(const std::string& bytes) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_noise = bytes;
}

void CSimZp61Module::SetFault(CSimZp61Fault fault, int section) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_fault = fault;
  m_faultSection = section;
}

// The block fault reaches the receiver only when StartSection begins the section it names.
void CSimZp61Module::SetBlockFault(int section, CSimBlockFault fault, size_t block) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_blockFaultSection = section;
  m_blockFault = fault;
  m_blockFaultBlock = block;
}

std::vector<uint32_t> CSimZp61Module::Announced() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_announced;
}

std::array<int, CSimZp61Module::kSectionCount> CSimZp61Module::MaxOutstanding() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_maxOutstanding;
}

// Per-load state is reset so that Announced and MaxOutstanding describe only this load.
void CSimZp61Module::OnStart(CSimLink& link) {
  std::string noise;
  bool boot;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_section = 0;
    m_receiving = false;
    m_size.Reset();
    m_announced.clear();
    m_maxOutstanding = {};
    noise = m_noise;
    boot = m_fault != CSimZp61Fault::kNoBoot;
  }
  // Noise goes ahead of BOOT in the same answer; with kNoBoot the noise alone is sent.
  if (!noise.empty()) Record(link, CSimEventKind::kFault, "noise before BOOT");
  if (boot) {
    Answer(link, noise + "BOOT");
  } else {
    Answer(link, noise);
    Record(link, CSimEventKind::kFault, "no BOOT");
  }
}

void CSimZp61Module::OnData(CSimLink& link, const uint8_t* data, size_t size) {
  size_t taken = 0;
  while (taken < size && IsRunning()) {
    bool receiving;
    int section;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      receiving = m_receiving;
      section = m_section;
    }
    // A section index equal to the count means every section is done, so any further byte fails
    // the load.
    if (section == kSectionCount) {
      Fail(link, std::to_string(size - taken) + " bytes after the last section");
      return;
    }
    // Between sections bytes feed the size field; continue reads the state again, because
    // StartSection may have begun receiving or moved to the next section.
    if (!receiving) {
      uint32_t announced = 0;
      bool complete;
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        taken += m_size.Feed(data + taken, size - taken);
        complete = m_size.IsComplete();
        announced = m_size.Value();
      }
      if (complete) StartSection(link, announced);
      continue;
    }
    const size_t blockBytes = kBlockBytes[section];
    taken += m_receiver.Feed(link, data + taken, size - taken,
                             [&](size_t index, const std::string& block) {
                               m_flash[section].Write(index * blockBytes, block);
                             });
    if (m_receiver.HasFailed()) {
      Fail(link, m_receiver.Failure(), m_receiver.FailureKind());
    } else if (m_receiver.IsDone()) {
      EndSection(link);
    }
  }
}

void CSimZp61Module::StartSection(CSimLink& link, uint32_t size) {
  int section;
  bool eraseOk;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    section = m_section;
    m_announced.push_back(size);
    m_size.Reset();
    // The erase fault and the block fault are both chosen for this section only.
    eraseOk = !(m_fault == CSimZp61Fault::kNoEraseOk && m_faultSection == section);
    m_receiver.SetFault(m_blockFaultSection == section ? m_blockFault : CSimBlockFault::kNone,
                        m_blockFaultBlock);
  }
  const std::string name = kSectionNames[section];
  if (!eraseOk) {
    Fail(link, name + ": no OK after the size", CSimEventKind::kFault);
    return;
  }
  m_flash[section].Erase(size);
  Answer(link, CSimBlockReceiver::kAck);
  // A size of 0 answers OK, starts no receiver and moves on, so the next bytes are the next
  // section's size.
  if (size == 0) {
    Record(link, CSimEventKind::kStage, name + ": skipped");
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_section;
  } else {
    Record(link, CSimEventKind::kStage, name + ": erased " + std::to_string(size) + " bytes");
    // The window is counted in blocks derived from one byte span, so every section keeps the same
    // number of bytes unacknowledged whatever its block size.
    const int window = static_cast<int>(kWindowBytes / kBlockBytes[section]);
    m_receiver.Start(size, kBlockBytes[section], window);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_receiving = true;
  }
  bool last;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Covers a skipped last section: with SPI Flash 2 announced as 0, the load finishes here,
    // because EndSection never runs for it.
    last = m_section == kSectionCount;
  }
  if (last) Finish(link, kReboot);
}

void CSimZp61Module::EndSection(CSimLink& link) {
  int section;
  bool checksum;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    section = m_section;
    // Each section's peak of unacknowledged blocks is kept, read by MaxOutstanding.
    m_maxOutstanding[section] = m_receiver.MaxOutstanding();
    checksum = !(m_fault == CSimZp61Fault::kNoChecksum && m_faultSection == section);
    m_receiving = false;
    // The section moves on before the checksum, so the next size field belongs to the next section
    // even when this one fails.
    ++m_section;
  }
  if (!checksum) {
    Fail(link, std::string(kSectionNames[section]) + ": no checksum", CSimEventKind::kFault);
    return;
  }
  AnswerChecksum(link, SimCrc32(m_flash[section].Bytes()));
  // Only the last section's checksum ends the load; with kNoChecksum on it, the load fails
  // instead.
  if (section + 1 == kSectionCount) Finish(link, kReboot);
}
