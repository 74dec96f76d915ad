// Base of the module programmer steps: the SimplePanel with the step's loading text, the
// host and transfer operations its worker programs through, and the retry loop around the
// step's RunUpgrade.
#pragma once

#include <wx/string.h>

#include <memory>

#include "programmers/ModuleTransfer.h"
#include "wizard/PanelHost.h"
#include "wizard/UpgradeStep.h"

class SimplePanel;

class CProgrammerStep : public CUpgradeStep {
 public:
  // GUI thread: the panel with LoadingText() on its status line and the gauge shown.
  wxWindow* CreatePanel(wxWindow* parent) override;
  // Worker thread: RunWithRetry(ModuleName(), STEP_NEXT) over RunUpgrade.
  void* Entry() override;

 protected:
  // loadingText: the status line while the step works ("Loading Main Firmware...");
  // moduleName: the module the retry question names. Both untranslated (wxTRANSLATE).
  CProgrammerStep(const char* loadingText, const char* moduleName)
      : m_loadingText(loadingText), m_moduleName(moduleName) {}

  wxString LoadingText() const;
  wxString ModuleName() const;

  // Worker thread, inside Entry: the operations on the shared port.
  CModuleTransfer& Transfer() { return *m_transfer; }
  // Sets up Transfer() for the worker; false when there is no open port.
  bool BeginWork();

  SimplePanel* m_simple = nullptr;

 private:
  const char* m_loadingText;
  const char* m_moduleName;
  std::unique_ptr<CPanelHost> m_host;
  std::unique_ptr<CModuleTransfer> m_transfer;
};
