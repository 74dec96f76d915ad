// Step 10: loads the DQ86 DSP module's image.
#pragma once

#include "programmers/ProgrammerStep.h"

class CUpgradeDQ34Step : public CProgrammerStep {
  wxDECLARE_DYNAMIC_CLASS(CUpgradeDQ34Step);

 public:
  // DSP ticked and the DQ86 module chosen.
  bool IsEnabled() override;
  bool RunUpgrade() override;

 protected:
  wxString LoadingText() const override;
  wxString ModuleName() const override;
};
