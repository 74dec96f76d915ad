// What a routine running on a step's worker needs from its step: waits that end when the
// wizard closes, the panel's status line, gauge and time-left note, and questions to the
// user. Detection and every module programmer work on this interface, so they run without
// a window in tests.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <vector>

class CStepHost {
 public:
  virtual ~CStepHost() = default;

  // Waits; false when the wizard is closing (the wait then ends early).
  virtual bool Pause(int milliseconds) = 0;
  // True once the wizard is closing: long routines check it between their parts.
  virtual bool IsClosing() = 0;

  // The panel's status line; the panel is laid out again.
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

  // A modal message box; returns wxYES, wxNO, wxCANCEL or wxOK as wxMessageBox does, and
  // wxCANCEL when the wizard closes before the user answers.
  virtual int Ask(const wxString& message, const wxString& caption, long style) = 0;

  // After the answer to retry once a pulled adapter is plugged in again: reopen tries the
  // port and says whether the adapter is back. A person plugs it in before answering, so
  // one try is enough; a host that answers by itself waits for it, within a bound it says.
  virtual bool AwaitAdapter(const wxString& /*portName*/, const std::function<bool()>& reopen) {
    return reopen();
  }
};
