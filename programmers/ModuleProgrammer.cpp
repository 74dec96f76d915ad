// The shared beginning, transfer and endings of the module programmers.
#include "programmers/ModuleProgrammer.h"

#include <wx/intl.h>
#include <wx/log.h>

#include "planning/UpgradeSetup.h"
#include "programmers/ResultTexts.h"

CModuleProgrammer::CModuleProgrammer(CUpgradeSetup& setup, CModuleTransfer& transfer,
                                     ComponentKind component)
    : m_setup(setup),
      m_transfer(transfer),
      m_port(transfer.Port()),
      m_host(transfer.Host()),
      m_component(component) {
  // Each attempt makes a programmer; the component's time runs from the first.
  m_setup.NoteComponentStarted(component);
}

void CModuleProgrammer::Begin(const wxString& startLine) {
  m_host.SetPhases({1.0});
  m_host.SetGauge(0);
  wxLogMessage("%s", startLine);
}

bool CModuleProgrammer::DownloadLoader(BuiltinId loader, const wxChar* readyPattern) {
  const BuiltinBlob blob = GetBuiltin(loader);
  if (m_transfer.DownloadModuleLoader(blob.data, blob.size, readyPattern)) return true;
  m_setup.m_failure[m_component] = "download boot loader error";
  m_setup.SetResult(m_component, kResultError);
  return false;
}

bool CModuleProgrammer::TransferImage(const uint8_t* image, size_t length, size_t blockBytes,
                                      size_t windowBytes, int ackTimeoutMs, uint32_t checksum) {
  if (!m_transfer.ExpectAck(kProgramModeTimeoutMs)) {
    return Fail("error initiating program mode", kResultError);
  }
  if (!m_transfer.SendBlocks(image, length, blockBytes, windowBytes, ackTimeoutMs)) {
    return Fail("programming error", kResultProgramError);
  }
  wxLogMessage("program OK");
  if (!m_transfer.VerifyChecksum(checksum, kChecksumTimeoutMs)) {
    return Fail("checksum error", kResultChecksumError);
  }
  wxLogMessage("checksum OK");
  return true;
}

bool CModuleProgrammer::Fail(const wxString& logLine, const wxChar* result) {
  wxLogMessage("%s", logLine);
  m_setup.m_failure[m_component] = logLine;
  m_setup.SetResult(m_component, result);
  return false;
}

bool CModuleProgrammer::Succeed(const wxString& logLine, const wxString& label) {
  wxLogMessage("%s", logLine);
  m_setup.SetResult(m_component, kResultOk);
  m_host.SetLabel(label);
  m_host.SetGauge(-1);
  return true;
}
