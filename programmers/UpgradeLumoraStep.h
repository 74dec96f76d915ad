// The Lumora card upgrade step. The card fetches its release itself; the step shows its
// own panel with a Start / Cancel button and runs the card dialogue on its worker.
#pragma once

#include <memory>

#include "programmers/LumoraPanelHost.h"
#include "programmers/ModuleTransfer.h"
#include "wizard/UpgradeStep.h"

class LumoraPanel;

class CUpgradeLumoraStep : public CUpgradeStep {
  wxDECLARE_DYNAMIC_CLASS(CUpgradeLumoraStep);

 public:
  // Lumora/OSD ticked.
  bool IsEnabled() override;
  // GUI thread: the panel with an empty status text, the gauge and the Start button.
  wxWindow* CreatePanel(wxWindow* parent) override;
  // Worker thread: the card dialogue with the common retry question, then the next step.
  void* Entry() override;

 private:
  LumoraPanel* m_lumora = nullptr;
  std::unique_ptr<CLumoraPanelHost> m_host;
  std::unique_ptr<CModuleTransfer> m_transfer;
};
