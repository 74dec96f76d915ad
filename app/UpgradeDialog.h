// The loader's wizard: the step dialog over the run's shared state, which it owns. Start-up
// parses the command line into the state before the window exists.
#pragma once

#include "planning/UpgradeSetup.h"
#include "wizard/WizardDialog.h"

class upgradeDialog : public CWizardDialog {
 public:
  // stepClassNames: the kStepCount run-time class names to walk; tests pass their own.
  upgradeDialog(wxWindow* parent, wxWindowID id,
                const wxChar* const* stepClassNames = StepClassNames);
  // The shared state alone, without the window: start-up parses the command line into it and
  // shows the licence before it builds the window with Create.
  explicit upgradeDialog(const wxChar* const* stepClassNames = StepClassNames);
  ~upgradeDialog() override;

  CUpgradeSetup m_setup;

 private:
  wxString Title() const override;
  void Attach(CUpgradeStep& step) override;
  void ReleasePortClaims() override;
};
