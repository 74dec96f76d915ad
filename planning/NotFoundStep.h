// The not-found step: nothing answered on any port; tells the user what to check and
// leads back to the port step.
#pragma once

#include "wizard/UpgradeStep.h"

class CNotFoundStep : public CUpgradeStep {
  wxDECLARE_DYNAMIC_CLASS(CNotFoundStep);

 public:
  wxWindow* CreatePanel(wxWindow* parent) override;
  // The port step; a forced port is given up, so that step is shown instead of skipped.
  int GetPreviousStep() override;
  bool CanGoBack() override { return true; }
};
