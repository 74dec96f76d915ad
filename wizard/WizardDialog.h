// The wizard: a fixed-size dialog with a header, the current step's panel and the
// Previous / Next / Exit buttons. It owns the current step, walks the step sequence and
// applies the events the step's worker posts. The run's state the steps share is the
// application's (app/UpgradeDialog.h), which gives the dialog its title and each step the
// state.
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "wizard/StepSequence.h"

class CUpgradeStep;

class CWizardDialog : public wxDialog {
 public:
  // How long a closing wizard lets the running worker wind down before the program ends
  // without it.
  static constexpr int kWorkerStopWaitMs = 2000;

  ~CWizardDialog() override;

  // Builds the window, hidden; once only.
  bool Create(wxWindow* parent, wxWindowID id);

  // GUI thread only. Leaves the current step (joining its worker) and enters the step that
  // target (0..17, STEP_NEXT, STEP_PREVIOUS) designates, skipping disabled steps.
  void GoToStep(int target);

  int GetStepIndex() const { return m_index; }
  CUpgradeStep* GetStep() const { return m_step; }
  wxButton* GetPreviousButton() const { return m_previous; }
  wxButton* GetNextButton() const { return m_next; }
  wxButton* GetExitButton() const { return m_exit; }
  // The window in the content slot: the current step's panel.
  wxWindow* GetContent() const;

 protected:
  // stepClassNames: the kStepCount run-time class names to walk; tests pass their own.
  explicit CWizardDialog(const wxChar* const* stepClassNames);

  // The window's title and header, once the window is built.
  virtual wxString Title() const = 0;
  // Gives a step just created the run's state.
  virtual void Attach(CUpgradeStep& step) = 0;
  // Leaves the unit's port claimable by the next run when the program ends without its
  // worker.
  virtual void ReleasePortClaims() = 0;
  // Joins and deletes the current step, for a wizard that is going away: a worker that does
  // not stop within kWorkerStopWaitMs ends the program, so it can never reach the destroyed
  // dialog. The application's destructor calls it while the run's state is still there.
  void StopStep();

 private:
  void OnPrevious(wxCommandEvent& event);
  void OnNext(wxCommandEvent& event);
  void OnExitButton(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnUpdatePrevious(wxUpdateUIEvent& event);
  void OnUpdateNext(wxUpdateUIEvent& event);
  void OnSetLabel(wxCommandEvent& event);
  void OnSetGauge(wxCommandEvent& event);
  void OnLayout(wxCommandEvent& event);
  void OnEnableControl(wxCommandEvent& event);
  void OnGotoStep(wxCommandEvent& event);
  void OnAskQuestion(wxCommandEvent& event);
  void OnSetPhases(wxThreadEvent& event);
  // False for an event that a step which has since gone left in the queue.
  bool FromCurrentStep(const wxEvent& event) const;
  // Keeps the keyboard focus inside the dialog while it is the active window.
  void OnIdle(wxIdleEvent& event);

  // Creates the step at index and keeps it when it is there and enabled.
  bool TryStep(int index);
  void StartStep();
  // Puts the keyboard focus on the button of the page's next action.
  void FocusNextAction();
  // Joins and deletes the current step; cancels its work first.
  void DropStep();
  // A worker that ignores the request to stop may be blocked for a long time in a serial
  // wait; the user has asked to leave, so the process ends without it.
  [[noreturn]] void EndProgramWithoutWorker();
  // Puts window into the content slot and destroys the one it replaces.
  void ShowContent(wxWindow* window);
  wxWindow* MakeNoStepPanel();

  const wxChar* const* m_stepClassNames;
  int m_index = -1;
  CUpgradeStep* m_step = nullptr;  // owned
  bool m_stepStarted = false;      // its worker thread was started

  wxBoxSizer* m_mainSizer = nullptr;
  wxBoxSizer* m_headerSizer = nullptr;
  wxBoxSizer* m_buttonSizer = nullptr;
  wxStaticText* m_headerText = nullptr;
  wxStaticBitmap* m_headerBitmap = nullptr;
  wxStaticLine* m_line1 = nullptr;
  wxStaticLine* m_line2 = nullptr;
  wxPanel* m_placeholder = nullptr;
  wxButton* m_previous = nullptr;
  wxButton* m_next = nullptr;
  wxButton* m_exit = nullptr;
};
