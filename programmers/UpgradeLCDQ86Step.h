// Step 8: loads the Q86 front-panel display controller's firmware.
#pragma once

#include "programmers/ProgrammerStep.h"

class CUpgradeLCDQ86Step : public CProgrammerStep {
  wxDECLARE_DYNAMIC_CLASS(CUpgradeLCDQ86Step);

 public:
  // LCD ticked; the model is not consulted (only the Q86 is offered it).
  bool IsEnabled() override;
  // Worker thread: one attempt of the LCD programmer.
  bool RunUpgrade() override;

 protected:
  wxString LoadingText() const override;
  wxString ModuleName() const override;
};
