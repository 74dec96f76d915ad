// Base of the module programmer steps: the SimplePanel with the step's loading text, and a
// worker that runs the step's row of the programmer table on the shared port.
#pragma once

#include <wx/string.h>

#include <memory>

#include "programmers/ModuleTransfer.h"
#include "programmers/ProgrammerSequence.h"
#include "wizard/PanelHost.h"
#include "wizard/UpgradeStep.h"

class SimplePanel;

class CProgrammerStep : public CUpgradeStep {
 public:
  bool IsEnabled() override;
  // GUI thread: the panel with the loading text on its status line and the gauge shown.
  wxWindow* CreatePanel(wxWindow* parent) override;
  // Worker thread: the programmer with its retries, then the step it names.
  void* Entry() override;

 protected:
  explicit CProgrammerStep(int id) : m_id(id), m_entry(kProgrammers[id]) {}

 private:
  const int m_id;  // in the programmer table
  const ProgrammerEntry& m_entry;
  SimplePanel* m_simple = nullptr;
  std::unique_ptr<CPanelHost> m_host;
  std::unique_ptr<CModuleTransfer> m_transfer;
};
