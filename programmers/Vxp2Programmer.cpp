// The ZP41 VXP flash load.
#include "programmers/Vxp2Programmer.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <iterator>

#include "planning/UpgradeSetup.h"
#include "programmers/Crc32.h"
#include "run/Failure.h"

namespace {

// This is the same form as the Video MCU pattern but names VXP. A loader answering with the other
// name does not match.
const wxChar* const kLoaderReady = wxT("^Video\\.Upgrade=VXP$");

}  // namespace

CVxp2Programmer::CVxp2Programmer(CUpgradeSetup& setup, CModuleTransfer& transfer)
    : CModuleProgrammer(setup, transfer, COMPONENT_VIDEO2) {}

// Every part's pointer and size are stored before any check, because Run and SendDriver later read
// them from m_data and m_size. A part with no data counts as 0 bytes.
bool CVxp2Programmer::CheckParts() {
  for (int part = 0; part < kPartCount; ++part) {
    m_data[part] = m_setup.m_vxp2.GetImageData(part);
    m_size[part] = m_data[part] != nullptr ? m_setup.m_vxp2.GetImageSize(part) : 0;
  }
  // Files can hold anything; the module is not touched for parts it cannot take.
  if (m_size[kSerialDriver] == 0 || m_size[kParallelDriver] == 0) {
    m_host.SetLabel(wxGetTranslation("A VXP device driver file is empty."));
    return Fail(Failure::Image,
                wxString::Format("empty device driver: serial %u bytes, parallel %u bytes",
                                 m_size[kSerialDriver], m_size[kParallelDriver]));
  }
  // The head is sent on its own after the rest, so the image must hold a whole head.
  if (m_size[kParallelFlash] < kParallelHeadBytes) {
    m_host.SetLabel(wxString::Format(
        wxGetTranslation("The VXP parallel flash image is shorter than %zu bytes."),
        kParallelHeadBytes));
    return Fail(Failure::Image,
                wxString::Format("parallel flash image of %u bytes is shorter than %zu bytes",
                                 m_size[kParallelFlash], kParallelHeadBytes));
  }
  return true;
}

// A driver is framed as a 32-bit length and the raw bytes in a single write, without blocks. One
// acknowledgement follows within 3 s. failureLine names the driver in the log.
bool CVxp2Programmer::SendDriver(int part, const char* failureLine) {
  m_transfer.WriteUInt32(m_size[part]);
  m_port.Write(m_data[part], m_size[part]);
  if (!m_transfer.ExpectAck(kDriverTimeoutMs)) return Fail(Failure::NoAnswer, failureLine);
  return true;
}

bool CVxp2Programmer::Run() {
  wxLogMessage("start ZP41 VXP upgrade");
  m_host.SetPhases({std::begin(kPhaseWeights), std::end(kPhaseWeights)});
  // The parts are checked before DownloadLoader, so a bad file set fails without the module being
  // touched.
  if (!CheckParts()) return false;

  if (!DownloadLoader(BuiltinId::loader_vxp2, kLoaderReady)) return false;
  m_host.SetPhase(kPhaseStart);
  m_host.AnimateGauge(100, kStartGlideMs);
  if (!m_transfer.ExpectAck(kProgramModeTimeoutMs)) {
    return Fail(Failure::ProgramMode);
  }

  wxLogMessage("sending serial device driver");
  if (!SendDriver(kSerialDriver, "error loading serial device driver")) return false;
  wxLogMessage("programming serial flash");
  // The serial flash image is announced by its length before its blocks, the same as each driver.
  m_transfer.WriteUInt32(m_size[kSerialFlash]);
  m_host.SetPhase(kPhaseSerialFlash);
  if (!m_transfer.SendBlocks(m_data[kSerialFlash], m_size[kSerialFlash], kBlockBytes, kWindowBytes,
                             kSerialAckTimeoutMs)) {
    return Fail(Failure::Transfer);
  }
  wxLogMessage("program OK");
  m_host.SetPhase(kPhaseSerialVerify);
  m_host.AnimateGauge(100, kSerialVerifyGlideMs);
  // The CRC-32 of the whole serial image is computed locally and compared by VerifyChecksum within
  // 60 s. The 36.4 s glide stays inside that wait.
  if (!m_transfer.VerifyChecksum(Crc32(m_data[kSerialFlash], m_size[kSerialFlash]),
                                 kChecksumTimeoutMs)) {
    return Fail(Failure::Checksum);
  }
  wxLogMessage("checksum OK");

  // A second program-mode acknowledgement, with the same 30 s limit, must come before the parallel
  // driver is sent.
  if (!m_transfer.ExpectAck(kProgramModeTimeoutMs)) {
    return Fail(Failure::ProgramMode);
  }
  wxLogMessage("sending parallel device driver");
  if (!SendDriver(kParallelDriver, "error loading parallel device driver")) return false;
  wxLogMessage("programming parallel flash");
  const uint8_t* parallel = m_data[kParallelFlash];
  const uint32_t size = m_size[kParallelFlash];
  // The announced length is the full image, head included, even though the head is sent in a
  // separate call.
  m_transfer.WriteUInt32(size);
  m_host.SetPhase(kPhaseParallelFlash);
  // The bytes after the head go first, with a 30 s block timeout. For a 1,000,000-byte image,
  // 999,744 bytes go here. The 256-byte head then goes as a single block with a 10 s timeout, and
  // only when the first send succeeded.
  bool sent = m_transfer.SendBlocks(parallel + kParallelHeadBytes, size - kParallelHeadBytes,
                                    kBlockBytes, kWindowBytes, kParallelAckTimeoutMs);
  if (sent) {
    m_host.SetPhase(kPhaseParallelHead);
    sent = m_transfer.SendBlocks(parallel, kParallelHeadBytes, kBlockBytes, kWindowBytes,
                                 kHeadAckTimeoutMs);
  }
  if (!sent) return Fail(Failure::Transfer);
  wxLogMessage("program OK");
  m_host.SetPhase(kPhaseParallelVerify);
  m_host.AnimateGauge(100, kParallelVerifyGlideMs);
  // The CRC covers the parallel image in its stored order, from the head onward, although the head
  // was sent last.
  if (!m_transfer.VerifyChecksum(Crc32(parallel, size), kChecksumTimeoutMs)) {
    return Fail(Failure::Checksum);
  }
  wxLogMessage("checksum OK");
  return Succeed("ZP41 VXP upgrade completed successfully",
                 wxGetTranslation("Video MCU Firmware Loaded Successfully"));
}
