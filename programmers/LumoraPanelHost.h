// The Lumora step's host: carries the card dialogue's waits, questions and panel changes
// (status text, gauge, the Start / Cancel button) through the step's bridge to its
// LumoraPanel.
#pragma once

#include "programmers/LumoraPanel.h"
#include "programmers/LumoraView.h"
#include "run/RunHost.h"
#include "wizard/UpgradeStep.h"

class CLumoraPanelHost : public CRunHost, public CLumoraView {
 public:
  CLumoraPanelHost(CUpgradeStep& step, LumoraPanel& panel) : m_step(step), m_panel(panel) {}

  bool Pause(int milliseconds) override;
  bool IsClosing() override;
  // The panel's status text.
  void SetLabel(const wxString& text) override;
  // The panel's gauge counts plain percent: it has no phases, no glide and no time left.
  void SetGauge(int percent) override;
  void AnimateGauge(int percent, int milliseconds) override;
  void SetPhases(const std::vector<double>& weights) override;
  void SetPhase(int index) override;
  void ShowTimeLeft(int seconds) override;
  Answer Ask(Question question, const QuestionFacts& facts) override;

  void ShowText(const wxString& text) override;
  void ArmButton(CardButton button) override;
  bool IsButtonPressed() override;

 private:
  CUpgradeStep& m_step;
  LumoraPanel& m_panel;
};
