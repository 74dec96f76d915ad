// Step 15: loads the ZP41 video module's microcontroller.
#pragma once

#include "programmers/ProgrammerStep.h"

class CUpgradeVXP1Step : public CProgrammerStep {
  wxDECLARE_DYNAMIC_CLASS(CUpgradeVXP1Step);

 public:
  // The ZP41 chosen and Video MCU (Video 1) ticked.
  bool IsEnabled() override;

 protected:
  wxString LoadingText() const override;
  wxString ModuleName() const override;
  bool RunUpgrade() override;
};
