// Step 11: loads the LW82 video board of the ZP21 video module.
#pragma once

#include "programmers/ProgrammerStep.h"

class CUpgradeLW82Step : public CProgrammerStep {
  wxDECLARE_DYNAMIC_CLASS(CUpgradeLW82Step);

 public:
  // Video ticked with the ZP21 video module chosen.
  bool IsEnabled() override;
  // Worker thread: one attempt of the LW82 programmer.
  bool RunUpgrade() override;

 protected:
  wxString LoadingText() const override;
  wxString ModuleName() const override;
};
