// The port step: the user picks the port the unit is connected to, or "Auto Detect".
// Skipped when the command line named a port.
#pragma once

#include "wizard/UpgradeStep.h"

class ComPortPanel;

class CComPortStep : public CUpgradeStep {
  wxDECLARE_DYNAMIC_CLASS(CComPortStep);

 public:
  // GUI thread: false when a port was forced, which then becomes the port to probe.
  bool IsEnabled() override;
  wxWindow* CreatePanel(wxWindow* parent) override;
  // Stores the choice as the port to probe (empty for "Auto Detect").
  int GetNextStep() override;
  bool CanGoBack() override { return true; }
  bool CanGoForward() override { return true; }

 private:
  ComPortPanel* m_portPanel = nullptr;
};
