// The LW82R video board's sector-differential firmware load.
#include "programmers/Lw82rProgrammer.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <cstring>
#include <memory>
#include <new>

#include "planning/UpgradeSetup.h"
#include "programmers/Crc32.h"
#include "run/Failure.h"

namespace {

const wxChar* const kLoaderReady = wxT("^Main\\.Upgrade=LW82R$");

}  // namespace

CLw82rProgrammer::CLw82rProgrammer(CUpgradeSetup& setup, CModuleTransfer& transfer)
    : CModuleProgrammer(setup, transfer, COMPONENT_VIDEO1) {}

CLw82rProgrammer::SectorChecksums CLw82rProgrammer::SectorCrcs(const uint8_t* image) {
  SectorChecksums crcs;
  for (size_t i = 0; i < kSectorCount; ++i) crcs[i] = Crc32(image + i * kSectorBytes, kSectorBytes);
  return crcs;
}

bool CLw82rProgrammer::Run() {
  Begin("start HV9 upgrade");
  const uint8_t* image = m_setup.m_lw82r.GetImageData(0);
  if (image == nullptr || m_setup.m_lw82r.GetImageSize(0) != kImageBytes) {
    return Fail(Failure::Image, wxString::Format("video firmware image of %u bytes cannot be sent",
                                                 m_setup.m_lw82r.GetImageSize(0)));
  }
  // Computed once: both passes compare against the same image.
  const SectorChecksums expected = SectorCrcs(image);

  if (!DownloadLoader(BuiltinId::loader_lw82r, kLoaderReady)) return false;
  m_port.WriteByte(kStart);
  std::array<uint8_t, kSectorCount> flags;
  unsigned count = 0;
  for (size_t i = 0; i < kSectorCount; ++i) {
    uint32_t current = 0;
    if (!m_transfer.ReadUInt32(current, kSectorChecksumTimeoutMs)) {
      return Fail(Failure::NoAnswer, "error reading current checksums");
    }
    flags[i] = current != expected[i] ? 1 : 0;
    count += flags[i];
  }
  wxLogMessage("%u sector(s) to program", count);

  // The flagged sectors back to back, one continuous stream for the block window. Made
  // before the flags go out: once they have, the board waits for exactly these bytes.
  const size_t length = count * kSectorBytes;
  std::unique_ptr<uint8_t[]> packed(new (std::nothrow) uint8_t[length]);
  if (!packed) {
    return Fail(Failure::Image, wxString::Format("no memory for %u sector(s)", count));
  }
  uint8_t* next = packed.get();
  for (size_t i = 0; i < kSectorCount; ++i) {
    if (flags[i] == 0) continue;
    std::memcpy(next, image + i * kSectorBytes, kSectorBytes);
    next += kSectorBytes;
  }

  m_port.Write(flags.data(), flags.size());
  if (!m_transfer.ExpectAck(kProgramModeTimeoutMs)) {
    return Fail(Failure::ProgramMode);
  }
  const bool sent =
      m_transfer.SendBlocks(packed.get(), length, kBlockBytes, kWindowBytes, kAckTimeoutMs);
  packed.reset();
  if (!sent) return Fail(Failure::Transfer);
  wxLogMessage("program OK");
  if (!CheckSectors(expected)) return Fail(Failure::Checksum);
  wxLogMessage("checksums OK");
  return Succeed("HV9 upgrade completed successfully",
                 wxGetTranslation("Video Firmware Loaded Successfully"));
}

bool CLw82rProgrammer::CheckSectors(const SectorChecksums& expected) {
  bool same = true;
  for (size_t i = 0; i < kSectorCount; ++i) {
    uint32_t written = 0;
    // A board that stopped answering sends nothing more: no use waiting for the rest.
    if (!m_transfer.ReadUInt32(written, kSectorChecksumTimeoutMs)) return false;
    same = same && written == expected[i];
  }
  return same;
}
