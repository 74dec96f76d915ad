// The run host of the working steps: carries a routine's waits, questions and panel
// changes through the step's bridge to its SimplePanel.
#pragma once

#include "run/RunHost.h"
#include "wizard/SimplePanel.h"
#include "wizard/UpgradeStep.h"

class CPanelHost : public CRunHost {
 public:
  CPanelHost(CUpgradeStep& step, SimplePanel& panel) : m_step(step), m_panel(panel) {}

  bool Pause(int milliseconds) override;
  bool IsClosing() override;
  void SetLabel(const wxString& text) override;
  void SetGauge(int percent) override;
  void AnimateGauge(int percent, int milliseconds) override;
  void SetPhases(const std::vector<double>& weights) override;
  void SetPhase(int index) override;
  void ShowTimeLeft(int seconds) override;
  Answer Ask(Question question, const QuestionFacts& facts) override;

 private:
  CUpgradeStep& m_step;
  SimplePanel& m_panel;
  // Worker thread: what was last posted, so a block transfer does not flood the queue with
  // the same value.
  int m_lastPercent = -2;
  int m_lastSeconds = -2;
};
