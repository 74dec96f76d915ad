// Step 9: loads the built-in DSP board's master and slave images.
#pragma once

#include "programmers/ProgrammerStep.h"

class CUpgradeDSPStep : public CProgrammerStep {
  wxDECLARE_DYNAMIC_CLASS(CUpgradeDSPStep);

 public:
  // DSP ticked and the built-in board chosen.
  bool IsEnabled() override;
  bool RunUpgrade() override;

 protected:
  wxString LoadingText() const override;
  wxString ModuleName() const override;
};
