// What the single-image module programmers share: the component whose result they
// record, the module loader handshake, and the endings of a run (a failure's log line
// and result text, or the success line, "Program OK", the success label and a full gauge).
#pragma once

#include <wx/string.h>

#include "catalogue/BuildInfo.h"
#include "data/BuiltinData.h"
#include "programmers/ModuleTransfer.h"

class CUpgradeSetup;

class CComponentProgrammer {
 protected:
  CComponentProgrammer(CUpgradeSetup& setup, CModuleTransfer& transfer, ComponentKind component);

  // The start of an attempt: the gauge as one empty phase (each attempt starts from its
  // beginning), and startLine in the log.
  void Begin(const wxString& startLine);
  // The module loader and its ready line; "Error" when either is missing.
  bool DownloadLoader(BuiltinId loader, const wxChar* readyPattern);
  // Logs logLine, records result; always false, for "return Fail(...)".
  bool Fail(const wxString& logLine, const wxChar* result);
  // Logs logLine, records "Program OK", shows label and a full gauge; always true.
  bool Succeed(const wxString& logLine, const wxString& label);

  CUpgradeSetup& m_setup;
  CModuleTransfer& m_transfer;
  CComPort& m_port;
  CStepHost& m_host;

 private:
  ComponentKind m_component;
};
