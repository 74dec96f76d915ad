// The first wizard step: greets the user and asks for the outputs to be disconnected.
#pragma once

#include "wizard/UpgradeStep.h"

class CWelcomeStep : public CUpgradeStep {
  wxDECLARE_DYNAMIC_CLASS(CWelcomeStep);

 public:
  CWelcomeStep() = default;

  // Automatic and program-from-file runs go straight to work without a greeting.
  bool IsEnabled() override;
  wxWindow* CreatePanel(wxWindow* parent) override;
  bool CanGoForward() override;
};
