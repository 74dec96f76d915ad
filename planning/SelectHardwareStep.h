// Wizard step where the user confirms or corrects the detected hardware: model, DSP board,
// video board and stereo audio board.
#pragma once

#include "wizard/UpgradeStep.h"

class SelectHardwarePanel;

class CSelectHardwareStep : public CUpgradeStep {
  wxDECLARE_DYNAMIC_CLASS(CSelectHardwareStep);

 public:
  CSelectHardwareStep() = default;

  bool IsEnabled() override;
  // Whether the page is shown for setup's state: the one rule for the wizard's walk and for
  // detection, which settles the hardware itself where no page asks for it.
  static bool IsShownFor(const CUpgradeSetup& setup);
  wxWindow* CreatePanel(wxWindow* parent) override;
  // Applies the choices to the selected build; a different main build asks for re-detection
  // after the main firmware has been loaded.
  int GetNextStep() override;
  // Back to the port choice, so that going forward detects the unit again.
  int GetPreviousStep() override;
  bool CanGoBack() override;
  bool CanGoForward() override;

 private:
  SelectHardwarePanel* m_hardwarePanel = nullptr;
};
