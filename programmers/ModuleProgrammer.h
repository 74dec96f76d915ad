// The base of every module programmer: the component whose result it records, the module
// loader handshake, the single-image transfer the LCD and LW82 boards share, and the two
// endings of a run (a failure's log line and result text, or the success line, "Program
// OK", the success label and a full gauge).
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>

#include "catalogue/BuildInfo.h"
#include "data/BuiltinData.h"
#include "programmers/ModuleTransfer.h"
#include "run/Failure.h"

class CUpgradeSetup;

class CModuleProgrammer {
 public:
  // Single-image transfer. The module's "OK" to a program-mode request: it answers once it
  // is ready to receive.
  static constexpr int kProgramModeTimeoutMs = 1000;
  // A single image's CRC-32 comes once the module has written the last block.
  static constexpr int kChecksumTimeoutMs = 10000;
  // A flash byte that was erased and never written.
  static constexpr uint8_t kErased = 0xFF;

 protected:
  CModuleProgrammer(CUpgradeSetup& setup, CModuleTransfer& transfer, ComponentKind component);

  // The start of an attempt: the gauge as one empty phase (each attempt starts from its
  // beginning), and startLine in the log.
  void Begin(const wxString& startLine);
  // The module loader and its ready line; "Error" when either is missing.
  bool DownloadLoader(BuiltinId loader, const wxChar* readyPattern);
  // The rest of a single-image load once its program-mode request is out: the "OK", the
  // image in acknowledged blocks, and the module's CRC-32 of what it wrote against
  // checksum. Each failure is logged and recorded.
  bool TransferImage(const uint8_t* image, size_t length, size_t blockBytes, size_t windowBytes,
                     int ackTimeoutMs, uint32_t checksum);
  // Logs logLine (the failure's own line when empty) and records the failure; always false,
  // for "return Fail(...)". While the run is closing, whatever went wrong is its stop.
  bool Fail(Failure failure, const wxString& logLine = wxString());
  // Logs logLine, records "Program OK", shows label and fills the whole gauge, whichever
  // phase is current; always true.
  bool Succeed(const wxString& logLine, const wxString& label);

  CUpgradeSetup& m_setup;
  CModuleTransfer& m_transfer;
  CComPort& m_port;
  CRunHost& m_host;

 private:
  // The failure's result text, and logLine as what the log says about it; returns the
  // failure recorded, which is Stopped while the run is closing.
  Failure Record(Failure failure, const wxString& logLine);

  ComponentKind m_component;
};
