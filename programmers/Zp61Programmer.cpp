// The ZP61-family video module load.
#include "programmers/Zp61Programmer.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <vector>

#include "planning/UpgradeSetup.h"
#include "programmers/Crc32.h"
#include "run/Failure.h"

namespace {

const wxChar* const kLoaderReady = wxT("^Main\\.Upgrade=ZP61$");
// These four characters have no terminating zero, so sizeof kBoot is 4. ScanForBytes waits up to
// kBootByteTimeoutMs for each byte.
const char kBoot[] = {'B', 'O', 'O', 'T'};

}  // namespace

// The entries are in the order the sections are sent. MCU blocks are 512 bytes and each SPI
// flash's blocks are 256, all smaller than the 2048-byte window.
const CZp61Programmer::Section CZp61Programmer::kSections[kSectionCount] = {
    {wxT("MCU"), 512},
    {wxT("SPI Flash 1"), 256},
    {wxT("SPI Flash 2"), 256},
};

CZp61Programmer::CZp61Programmer(CUpgradeSetup& setup, CModuleTransfer& transfer)
    : CModuleProgrammer(setup, transfer, COMPONENT_VIDEO1) {}

bool CZp61Programmer::Run() {
  wxLogMessage("start ZP25/ZP25e/ZP61/ZP63 upgrade");
  const uint8_t* data[kSectionCount];
  uint32_t size[kSectionCount];
  double total = 0;
  for (int i = 0; i < kSectionCount; ++i) {
    size[i] = m_setup.m_zp61.GetImageSize(i);
    data[i] = m_setup.m_zp61.GetImageData(i);
    // A section without data counts as 0 bytes even if a size was reported. This keeps size and
    // data consistent for the weights and the announcement.
    if (data[i] == nullptr) size[i] = 0;
    total += size[i];
  }
  // Only files can leave all three sections empty ("NULL" for each, or none given); the
  // module would be told to skip everything and the load reported as done.
  if (total == 0) {
    m_host.SetLabel(wxGetTranslation("There is no video module image to program."));
    return Fail(Failure::Image, "nothing to program: all three sections are empty");
  }
  std::vector<double> weights;
  // Each section's gauge weight is its share of all bytes. Sizes of 65536, 1048576 and 0 give
  // about 0.059, 0.941 and 0, so an empty section takes no gauge space.
  for (const uint32_t s : size) weights.push_back(s / total);
  m_host.SetPhases(weights);

  if (!DownloadLoader(BuiltinId::loader_zp61, kLoaderReady)) return false;
  if (!m_port.ScanForBytes(kBoot, sizeof kBoot, kBootByteTimeoutMs)) {
    return Fail(Failure::NoAnswer, "error starting upgrade");
  }
  // Sections go in table order, and the first failure ends the attempt. Later sections are then
  // neither announced nor skipped.
  for (int i = 0; i < kSectionCount; ++i) {
    m_host.SetPhase(i);
    if (!ProgramSection(kSections[i], data[i], size[i])) return false;
  }
  return Succeed("ZP25/ZP61 upgrade completed successfully",
                 wxGetTranslation("Video Firmware Loaded Successfully"));
}

// Every section is announced by its size, empty ones included, so the module stays in step with
// the table order. A size of 0 asks the module to skip the section.
bool CZp61Programmer::ProgramSection(const Section& section, const uint8_t* data, uint32_t size) {
  const wxString name = section.name;
  m_transfer.WriteUInt32(size);
  // The same acknowledgement means "erased" or "skip taken", which is why the failure text depends
  // on the size.
  if (!m_transfer.ExpectAck(kEraseTimeoutMs)) {
    return Fail(Failure::Transfer,
                wxString::Format(
                    size != 0 ? "%s: error erasing flash" : "%s: error skipping section", name));
  }
  if (size == 0) {
    wxLogMessage("%s: skipping", name);
    return true;
  }
  wxLogMessage("%s: start program", name);
  if (!m_transfer.SendBlocks(data, size, section.blockBytes, kWindowBytes, kAckTimeoutMs)) {
    return Fail(Failure::Transfer, wxString::Format("%s: programming error", name));
  }
  wxLogMessage("%s: program OK", name);
  // Each section's CRC is checked before the next section is announced.
  if (!m_transfer.VerifyChecksum(Crc32(data, size), kChecksumTimeoutMs)) {
    return Fail(Failure::Checksum, wxString::Format("%s: checksum error", name));
  }
  wxLogMessage("%s: checksum OK", name);
  return true;
}
