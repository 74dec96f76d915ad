// The ZP41 video microcontroller load.
#include "programmers/Vxp1Programmer.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <iterator>

#include "planning/UpgradeSetup.h"
#include "run/Failure.h"

namespace {

// This regular expression is handed to DownloadLoader. The ^ and $ anchors keep a text that only
// contains these words from matching.
const wxChar* const kLoaderReady = wxT("^Video\\.Upgrade=MCU$");

}  // namespace

CVxp1Programmer::CVxp1Programmer(CUpgradeSetup& setup, CModuleTransfer& transfer)
    : CModuleProgrammer(setup, transfer, COMPONENT_VIDEO1) {}

bool CVxp1Programmer::Run() {
  const uint8_t* image = m_setup.m_vxp1.GetImageData(0);
  // A missing image gives a length of 0. That length is what the block send and the verification
  // loop use, so neither reads through the null pointer.
  const size_t length = image != nullptr ? m_setup.m_vxp1.GetImageSize(0) : 0;
  wxLogMessage("start ZP41 MCU upgrade");
  m_host.SetPhases({std::begin(kPhaseWeights), std::end(kPhaseWeights)});

  if (!DownloadLoader(BuiltinId::loader_vxp1, kLoaderReady)) return false;
  m_host.SetPhase(kPhaseStart);
  m_host.AnimateGauge(100, kStartGlideMs);
  // Two acknowledgements come in a row: first for program mode, then the one the module sends once
  // the erase is done, awaited up to kEraseTimeoutMs (10 s).
  if (!m_transfer.ExpectAck(kProgramModeTimeoutMs)) {
    return Fail(Failure::ProgramMode);
  }
  if (!m_transfer.ExpectAck(kEraseTimeoutMs)) return Fail(Failure::Erase);

  m_host.SetPhase(kPhaseTransfer);
  if (!m_transfer.SendBlocks(image, length, kBlockBytes, kWindowBytes, kAckTimeoutMs)) {
    return Fail(Failure::Transfer);
  }
  wxLogMessage("program OK");
  m_host.SetPhase(kPhaseVerify);
  m_host.AnimateGauge(100, kVerifyGlideMs);

  // Every block's reply is read, also after a failed one, so none is left on the line.
  bool verified = true;
  // Each block's expected reply is its bytes summed modulo 256. A 1000-byte image gives eight
  // replies: seven for 128-byte blocks and one for the last 104 bytes. Bytes 0x80, 0x90 and 0x10
  // sum to 0x120, which wraps to 0x20.
  for (size_t offset = 0; offset < length; offset += kBlockBytes) {
    const size_t end = std::min(length, offset + kBlockBytes);
    uint8_t sum = 0;
    for (size_t i = offset; i < end; ++i) sum = static_cast<uint8_t>(sum + image[i]);
    uint8_t reply[2] = {0, 0};
    // A reply that does not arrive within 1 s, starts with a byte other than 0x00, or carries
    // another sum is logged as a checksum failure. The loop still goes on to the next block.
    if (!m_port.Read(reply, sizeof reply, kReplyTimeoutMs) || reply[0] != kReplyLead ||
        reply[1] != sum) {
      Fail(Failure::Checksum);
      verified = false;
    }
    // When the host is closing, the attempt ends at once without Succeed, even mid-verification.
    if (m_host.IsClosing()) return false;
  }
  // Fail has already been called for each bad block, so here the attempt only ends.
  if (!verified) return false;
  wxLogMessage("checksum OK");
  return Succeed("ZP41 MCU upgrade completed successfully",
                 wxGetTranslation("Video MCU Firmware Loaded Successfully"));
}
