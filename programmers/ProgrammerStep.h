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
  // The translated status line while the step works ("Loading Main Firmware...").
  virtual wxString LoadingText() const = 0;
  // The translated module name of the retry question.
  virtual wxString ModuleName() const = 0;

  // Worker thread, inside Entry: the operations on the shared port.
  CModuleTransfer& Transfer() { return *m_transfer; }
  // Sets up Transfer() for the worker; false when there is no open port.
  bool BeginWork();

  SimplePanel* m_simple = nullptr;

 private:
  std::unique_ptr<CPanelHost> m_host;
  std::unique_ptr<CModuleTransfer> m_transfer;
};
