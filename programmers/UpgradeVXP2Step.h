// Step 16: loads the ZP41 video module's VXP serial and parallel flashes.
#pragma once

#include "programmers/ProgrammerStep.h"

class CUpgradeVXP2Step : public CProgrammerStep {
  wxDECLARE_DYNAMIC_CLASS(CUpgradeVXP2Step);

 public:
  // The ZP41 chosen and Video VXP (Video 2) ticked.
  bool IsEnabled() override;

 protected:
  wxString LoadingText() const override;
  wxString ModuleName() const override;
  bool RunUpgrade() override;
};
