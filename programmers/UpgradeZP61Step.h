// Step 13: loads a ZP25, ZP25e, ZP61 or ZP63 video module's three sections.
#pragma once

#include "programmers/ProgrammerStep.h"

class CUpgradeZP61Step : public CProgrammerStep {
  wxDECLARE_DYNAMIC_CLASS(CUpgradeZP61Step);

 public:
  // One of the four modules chosen and Video ticked.
  bool IsEnabled() override;

 protected:
  wxString LoadingText() const override;
  wxString ModuleName() const override;
  bool RunUpgrade() override;
};
