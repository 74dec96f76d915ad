// The detection step: finds the unit on the chosen port or on every port, reads its
// identity and versions, and moves on by itself: to the not-found step, the hardware step
// or, after a re-detection, the component step.
#pragma once

#include "wizard/UpgradeStep.h"

class SimplePanel;

class CDetectStep : public CUpgradeStep {
  wxDECLARE_DYNAMIC_CLASS(CDetectStep);

 public:
  wxWindow* CreatePanel(wxWindow* parent) override;
  // Worker thread: the detection run, then exactly one RequestStep (none when the wizard
  // is closing).
  void* Entry() override;

 private:
  SimplePanel* m_simple = nullptr;
};
