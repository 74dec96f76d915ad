// Step 7: loads the main microcontroller's firmware, by the unit's firmware or through its
// serial boot loader, with the user settings saved before and restored after.
#pragma once

#include "programmers/ProgrammerStep.h"

class CUpgradeMCUStep : public CProgrammerStep {
  wxDECLARE_DYNAMIC_CLASS(CUpgradeMCUStep);

 public:
  // Main ticked, a hardware change that needs the main firmware again, or a unit found
  // without working main firmware.
  bool IsEnabled() override;
  // Worker thread: the step's own sequence; it asks for a power cycle instead of the
  // common retry question.
  void* Entry() override;

 protected:
  wxString LoadingText() const override;
  wxString ModuleName() const override;
};
