// A step host for window-free runs of detection and the programmers: records what the
// panel would show, answers questions from a script and waits as the product would.
#pragma once

#include <wx/defs.h>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "wizard/StepHost.h"

namespace testsupport {

class RecordingHost : public CStepHost {
 public:
  struct Question {
    wxString message;
    wxString caption;
    long style;
  };

  bool Pause(int milliseconds) override {
    if (pausesLeft >= 0 && pausesLeft-- == 0) closing = true;
    if (closing) return false;
    pauses.push_back(milliseconds);
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return true;
  }
  bool IsClosing() override { return closing; }
  void SetLabel(const wxString& text) override {
    labels.push_back(text);
    shown.push_back("label");
  }
  void SetGauge(int percent) override {
    gauge.push_back(percent);
    shown.push_back("gauge");
  }
  void AnimateGauge(int percent, int milliseconds) override {
    glides.push_back({percent, milliseconds});
    shown.push_back("glide");
  }
  void SetPhases(const std::vector<double>& weights) override {
    phaseTables.push_back(weights);
    shown.push_back("phases");
  }
  void SetPhase(int index) override {
    phases.push_back(index);
    shown.push_back("phase");
  }
  void ShowTimeLeft(int seconds) override { timeLeft.push_back(seconds); }
  int Ask(const wxString& message, const wxString& caption, long style) override {
    questions.push_back({message, caption, style});
    if (onAsk) onAsk();
    if (answers.empty()) return wxCANCEL;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }

  // The wizard starts closing at this Pause (counted from 0); -1 = never.
  int pausesLeft = -1;
  bool closing = false;
  std::deque<int> answers;  // for Ask, in order; wxCANCEL once used up
  // Runs while the user would be looking at a question (a power cycle, say).
  std::function<void()> onAsk;

  std::vector<int> pauses;
  std::vector<wxString> labels;
  std::vector<int> gauge;
  std::vector<std::pair<int, int>> glides;
  std::vector<std::vector<double>> phaseTables;
  std::vector<int> phases;
  std::vector<int> timeLeft;
  std::vector<Question> questions;
  std::vector<std::string> shown;  // "label", "gauge", ... in the order shown
};

}  // namespace testsupport
