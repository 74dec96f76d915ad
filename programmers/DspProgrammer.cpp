// The built-in DSP board's firmware load.
#include "programmers/DspProgrammer.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>

#include "catalogue/UpgradeDataDSP.h"
#include "planning/UpgradeSetup.h"
#include "programmers/TransferClock.h"
#include "run/Failure.h"

namespace {

const wxChar* const kLoaderReady = wxT("^Main\\.Upgrade=DSP$");

uint32_t WordAt(const uint8_t* words, uint32_t index) {
  const uint8_t* b = words + size_t{index} * CDspProgrammer::kWordBytes;
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

}  // namespace

CDspImageSet CDspImageSet::From(CUpgradeDataDSP& dsp) {
  CDspImageSet set;
  const int count = dsp.GetImageCount();
  const double* weights = dsp.GetPhaseWeights();
  // The catalogue holds weights for at most a master and a slave.
  if (count <= 0 || count > 2 || weights == nullptr) return set;
  set.mask = dsp.GetImageMask();
  for (int i = 0; i < count; ++i) set.images.push_back({dsp.GetImageData(i), dsp.GetImageSize(i)});
  // One phase per image present, the next one for the check.
  set.weights.assign(weights, weights + count + 1);
  set.checksumTimeMs = dsp.GetChecksumTimeMs();
  return set;
}

CDspProgrammer::CDspProgrammer(CUpgradeSetup& setup, CModuleTransfer& transfer)
    : CModuleProgrammer(setup, transfer, COMPONENT_DSP) {}

bool CDspProgrammer::Run() { return Run(CDspImageSet::From(m_setup.m_dsp)); }

bool CDspProgrammer::Run(const CDspImageSet& set) {
  wxLogMessage("start DSP upgrade");
  const size_t n = set.images.size();
  const bool missing = std::any_of(set.images.begin(), set.images.end(), [](const auto& image) {
    return image.words == nullptr && image.count > 0;
  });
  // The board is not touched for a set it cannot take.
  if (n == 0 || n > 2 || missing || set.weights.size() != n + 1) {
    return Fail(Failure::Image, "no DSP image to download");
  }

  if (!DownloadLoader(BuiltinId::loader_dsp, kLoaderReady)) return false;
  wxLogMessage("%u image(s) to download", static_cast<unsigned>(n));
  m_host.SetPhases(set.weights);
  m_port.WriteByte(set.mask);

  std::vector<uint32_t> checksums(n);
  for (size_t i = 0; i < n; ++i) {
    m_host.SetPhase(static_cast<int>(i));
    if (!DownloadImage(set.images[i], checksums[i])) {
      return Fail(Failure::Transfer,
                  wxString::Format("download error image %u", static_cast<unsigned>(i + 1)));
    }
    wxLogMessage("download OK image %u", static_cast<unsigned>(i + 1));
  }

  // The bar glides through the check while the board verifies; each answer may take up to
  // twice the time the board normally needs.
  const int verifyMs = set.checksumTimeMs;
  m_host.SetPhase(static_cast<int>(n));
  m_host.AnimateGauge(100, verifyMs);
  for (size_t i = 0; i < n; ++i) {
    if (!m_transfer.VerifyChecksum(checksums[i], 2 * verifyMs)) {
      return Fail(Failure::Checksum,
                  wxString::Format("checksum error image %u", static_cast<unsigned>(i + 1)));
    }
    wxLogMessage("checksum OK image %u", static_cast<unsigned>(i + 1));
  }

  return Succeed("DSP upgrade completed successfully",
                 wxGetTranslation("DSP Firmware Loaded Successfully"));
}

bool CDspProgrammer::DownloadImage(const CDspImageSet::Image& image, uint32_t& checksum) {
  if (!m_transfer.ExpectAck(kReadyTimeoutMs)) return false;
  m_transfer.WriteUInt32(image.count);
  const uint64_t totalBytes = uint64_t{image.count} * kWordBytes;
  const CTransferClock clock(totalBytes);
  uint8_t buffer[kWordsPerWrite * kWordBytes];
  uint32_t sum = 0;
  for (uint32_t k = 0; k < image.count; k += std::min(kWordsPerWrite, image.count - k)) {
    if (m_host.IsClosing()) return false;
    m_host.ShowBytes(uint64_t{k} * kWordBytes, totalBytes);
    m_host.SetGauge(Percent(k, image.count));
    m_host.ShowTimeLeft(clock.SecondsLeft(uint64_t{k} * kWordBytes));
    const uint32_t words = std::min(kWordsPerWrite, image.count - k);
    for (uint32_t w = 0; w < words; ++w) {
      const uint32_t word = WordAt(image.words, k + w);
      sum += word;
      uint8_t* out = buffer + size_t{w} * kWordBytes;
      out[0] = static_cast<uint8_t>(word >> 24);
      out[1] = static_cast<uint8_t>(word >> 16);
      out[2] = static_cast<uint8_t>(word >> 8);
      out[3] = static_cast<uint8_t>(word);
    }
    // A short write shows as a wrong or missing checksum.
    m_port.Write(buffer, size_t{words} * kWordBytes);
  }
  // Written, not yet confirmed: the checksums after the last image say whether it arrived.
  m_host.ShowBytes(totalBytes, totalBytes);
  m_host.ShowTimeLeft(-1);
  checksum = sum == 0 ? kZeroSumChecksum : sum;
  return true;
}
