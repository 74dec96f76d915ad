// Step 12: loads the LW82R video board of the ZP23 and HV9 video modules, sector by sector.
#pragma once

#include "programmers/ProgrammerStep.h"

class CUpgradeLW82RStep : public CProgrammerStep {
  wxDECLARE_DYNAMIC_CLASS(CUpgradeLW82RStep);

 public:
  // Video ticked with the ZP23 or the HV9 video module chosen.
  bool IsEnabled() override;
  // Worker thread: one attempt of the LW82R programmer.
  bool RunUpgrade() override;

 protected:
  wxString LoadingText() const override;
  wxString ModuleName() const override;
};
