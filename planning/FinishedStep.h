// The last wizard step: the summary of a run (the result of each module, nothing selected, or
// the outcome of a recovery), and the way out: Previous starts again, Exit closes.
#pragma once

#include "wizard/UpgradeStep.h"

class wxStaticText;

class CFinishedStep : public CUpgradeStep {
  wxDECLARE_DYNAMIC_CLASS(CFinishedStep);

 public:
  wxWindow* CreatePanel(wxWindow* parent) override;
  // Worker thread: the run's end. Writes its report, says when it could not, and asks the
  // dialog to close when a file was programmed with "-fast".
  void* Entry() override;
  int GetPreviousStep() override;
  bool CanGoBack() override;
  bool CanGoForward() override;

 private:
  wxStaticText* m_reportNote = nullptr;  // empty unless an unattended run's report failed
};
