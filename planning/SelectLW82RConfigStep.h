// Wizard step for the HV9 video module: which mezzanine boards are fitted, written into the
// selected hardware configuration word.
#pragma once

#include "wizard/UpgradeStep.h"

class wxChoice;

class CSelectLW82RConfigStep : public CUpgradeStep {
  wxDECLARE_DYNAMIC_CLASS(CSelectLW82RConfigStep);

 public:
  CSelectLW82RConfigStep() = default;

  // Shown for the HV9 only; for any other video module the mezzanine bits are cleared here.
  bool IsEnabled() override;
  // Whether the page is shown for setup's state (an HV9 selected, no files given).
  static bool IsShownFor(const CUpgradeSetup& setup);
  wxWindow* CreatePanel(wxWindow* parent) override;
  int GetNextStep() override;
  bool CanGoBack() override;
  bool CanGoForward() override;

 private:
  wxChoice* m_mezzanine1 = nullptr;  // HV9P in slot 1; null unless the HV9 is selected
  wxChoice* m_mezzanine2 = nullptr;  // RB40 in slot 2
};
