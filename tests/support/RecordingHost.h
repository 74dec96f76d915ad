// A run host for window-free runs of detection and the programmers: records what the
// panel would show and each question as the wizard's box would show it, answers questions
// from a script of box answers and waits as the product would.
#pragma once

#include <wx/defs.h>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "run/RunHost.h"
#include "wizard/QuestionBoxes.h"

namespace testsupport {

class RecordingHost : public CRunHost {
 public:
  struct Asked {
    ::Question question;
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
  Answer Ask(::Question question, const QuestionFacts& facts) override {
    questions.push_back({question, QuestionText(question, facts), QuestionCaption(question),
                         QuestionBoxStyle(question)});
    if (onAsk) onAsk();
    if (answers.empty()) return Answer::Cancel;
    const int answer = answers.front();
    answers.pop_front();
    return AnswerFromBox(answer);
  }

  // The wizard starts closing at this Pause (counted from 0); -1 = never.
  int pausesLeft = -1;
  bool closing = false;
  std::deque<int> answers;  // box answers (wxYES ...) for Ask, in order; Cancel once used up
  // Runs while the user would be looking at a question (a power cycle, say).
  std::function<void()> onAsk;

  std::vector<int> pauses;
  std::vector<wxString> labels;
  std::vector<int> gauge;
  std::vector<std::pair<int, int>> glides;
  std::vector<std::vector<double>> phaseTables;
  std::vector<int> phases;
  std::vector<int> timeLeft;
  std::vector<Asked> questions;
  std::vector<std::string> shown;  // "label", "gauge", ... in the order shown
};

}  // namespace testsupport
