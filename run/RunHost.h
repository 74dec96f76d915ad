// What detection and the programmers need from the face that shows a run: waits that end
// when the run is closing, the status line, gauge and time-left note, and questions to the
// user. The wizard's working steps and the console loader each implement it, and tests run
// the routines on their own host without a window.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "run/Question.h"

class CRunHost {
 public:
  virtual ~CRunHost() = default;

  // Waits; false when the run is closing (the wait then ends early).
  virtual bool Pause(int milliseconds) = 0;
  // True once the run is closing: long routines check it between their parts.
  virtual bool IsClosing() = 0;

  // The status line.
  virtual void SetLabel(const wxString& text) = 0;
  // Percent of the current gauge phase; negative fills the bar.
  virtual void SetGauge(int percent) = 0;
  // Glides to percent of the current phase over milliseconds.
  virtual void AnimateGauge(int percent, int milliseconds) = 0;
  // A new table of phase weights (copied); phase 0 becomes current.
  virtual void SetPhases(const std::vector<double>& weights) = 0;
  virtual void SetPhase(int index) = 0;
  // Seconds a transfer still needs; negative hides the note.
  virtual void ShowTimeLeft(int seconds) = 0;
  // Bytes of the current transfer sent so far, of total; the panels show only the percent.
  virtual void ShowBytes(uint64_t /*sent*/, uint64_t /*total*/) {}

  // Asks question, its text made with facts (run/Question.h), and waits for the answer;
  // Cancel when the run closes before anyone answers.
  virtual Answer Ask(Question question, const QuestionFacts& facts) = 0;

  // After the answer to retry once a pulled adapter is plugged in again: reopen tries the
  // port and says whether the adapter is back. A person plugs it in before answering, so
  // one try is enough; a host that answers by itself waits for it, within a bound it says.
  virtual bool AwaitAdapter(const wxString& /*portName*/, const std::function<bool()>& reopen) {
    return reopen();
  }
};
