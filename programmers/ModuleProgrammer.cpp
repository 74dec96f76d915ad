// The shared beginning, transfer and endings of the module programmers.
#include "programmers/ModuleProgrammer.h"

#include <wx/intl.h>
#include <wx/log.h>

#include "planning/UpgradeSetup.h"

// m_port and m_host come from transfer, so the programmer and the transfer share one port and one
// host.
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
  // A single phase of weight 1.0 makes the gauge's percent that of the whole attempt.
  m_host.SetPhases({1.0});
  m_host.SetGauge(0);
  wxLogMessage("%s", startLine);
}

bool CModuleProgrammer::DownloadLoader(BuiltinId loader, const wxChar* readyPattern) {
  const BuiltinBlob blob = GetBuiltin(loader);
  if (m_transfer.DownloadModuleLoader(blob.data, blob.size, readyPattern)) return true;
  // The handshake has logged its own line.
  Record(Failure::Loader, FailureLogLine(Failure::Loader));
  return false;
}

bool CModuleProgrammer::TransferImage(const uint8_t* image, size_t length, size_t blockBytes,
                                      size_t windowBytes, int ackTimeoutMs, uint32_t checksum) {
  // The program-mode "OK" must come first; only then are the blocks sent, and the CRC-32 is read
  // after the last acknowledgement.
  if (!m_transfer.ExpectAck(kProgramModeTimeoutMs)) return Fail(Failure::ProgramMode);
  if (!m_transfer.SendBlocks(image, length, blockBytes, windowBytes, ackTimeoutMs)) {
    return Fail(Failure::Transfer);
  }
  wxLogMessage("program OK");
  if (!m_transfer.VerifyChecksum(checksum, kChecksumTimeoutMs)) return Fail(Failure::Checksum);
  wxLogMessage("checksum OK");
  return true;
}

bool CModuleProgrammer::Fail(Failure failure, const wxString& logLine) {
  const wxString line = logLine.empty() ? FailureLogLine(failure) : logLine;
  // Logged only when the failure was not turned into a stop and the line is non-empty.
  if (Record(failure, line) != Failure::Stopped && !line.empty()) wxLogMessage("%s", line);
  return false;
}

Failure CModuleProgrammer::Record(Failure failure, const wxString& logLine) {
  // A load the run's stop cut short did not fail: it was stopped.
  if (m_host.IsClosing()) failure = Failure::Stopped;
  // A stop leaves no failure text for the component, only its result.
  m_setup.m_failure[m_component] = failure == Failure::Stopped ? wxString() : logLine;
  m_setup.SetResult(m_component, FailureResult(failure));
  return failure;
}

bool CModuleProgrammer::Succeed(const wxString& logLine, const wxString& label) {
  wxLogMessage("%s", logLine);
  m_setup.SetResult(m_component, kResultOk);
  m_host.SetLabel(label);
  // A negative value fills the gauge whatever phase is current, as the success ending needs.
  m_host.SetGauge(-1);
  return true;
}
