// Base of every wizard step: the step's rules, its worker thread, and the bridge through
// which the worker changes the step's panel and the wizard's course on the GUI thread.
#pragma once

#include <wx/event.h>
#include <wx/object.h>
#include <wx/string.h>
#include <wx/thread.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "run/Question.h"
#include "wizard/StepSequence.h"

class CUpgradeSetup;
class wxGauge;
class wxGaugeEx;
class wxWindow;

// Events a worker posts to its step's m_target. Each carries the posting step's Serial()
// as its id, so the dialog drops what a step that has gone left in the queue.
// wxCommandEvents:
// client data = the control, string = the new label.
wxDECLARE_EVENT(EVT_SET_LABEL, wxCommandEvent);
// client data = the gauge (as wxGauge*), int = value or percentage, extra long = 0 for a
// direct set or the glide time in milliseconds.
wxDECLARE_EVENT(EVT_SET_GAUGE, wxCommandEvent);
// client data = the window to lay out.
wxDECLARE_EVENT(EVT_LAYOUT, wxCommandEvent);
// no payload: the receiver asks the current step's GetRequestedStep.
wxDECLARE_EVENT(EVT_GOTO_STEP, wxCommandEvent);
// no payload: the receiver calls ShowPendingQuestion of the current step.
wxDECLARE_EVENT(EVT_ASK_QUESTION, wxCommandEvent);
// client data = the control, int = 1 to enable it, 0 to disable it.
wxDECLARE_EVENT(EVT_ENABLE_CONTROL, wxCommandEvent);
// A wxThreadEvent with a GaugePhaseChange payload.
wxDECLARE_EVENT(EVT_SET_PHASES, wxThreadEvent);

struct GaugePhaseChange {
  wxGaugeEx* gauge = nullptr;
  std::vector<double> weights;  // empty: only select phase
  int phase = 0;
};

// A step is created by class name (wxCreateDynamicObject), so every concrete step declares
// wxDECLARE_DYNAMIC_CLASS and implements wxIMPLEMENT_DYNAMIC_CLASS(CMyStep, CUpgradeStep)
// with a default constructor. The dialog sets m_setup, asks IsEnabled, calls CreatePanel,
// then runs Entry on the step's own joinable thread; it joins that thread before deleting
// the step.
class CUpgradeStep : public wxObject, public wxThread {
  wxDECLARE_ABSTRACT_CLASS(CUpgradeStep);

 public:
  CUpgradeStep();
  ~CUpgradeStep() override;
  CUpgradeStep(const CUpgradeStep&) = delete;
  CUpgradeStep& operator=(const CUpgradeStep&) = delete;

  // GUI thread: false skips the step without showing it.
  virtual bool IsEnabled();
  // GUI thread: builds the panel as a child of parent, stores it in m_panel (and parent in
  // m_target when the step posts) and returns it. Starts no work.
  virtual wxWindow* CreatePanel(wxWindow* parent) = 0;
  // Worker thread, right after the panel is shown. The last thing it does is RequestStep.
  void* Entry() override;
  virtual int GetRequestedStep();
  // GUI thread, on Next / Previous; may copy the panel's choices into m_setup first.
  virtual int GetNextStep();
  virtual int GetPreviousStep();
  virtual bool CanGoBack();
  virtual bool CanGoForward();

  // Bridge: act directly on the GUI thread, post to m_target from the worker. Events are
  // handled in posting order; nothing is posted once the wizard is closing or after the
  // worker's RequestStep.
  void SetText(wxWindow* control, const wxString& text);
  void SetGaugeValue(wxGauge* gauge, int value);
  void AnimateGauge(wxGaugeEx* gauge, int percent, int milliseconds);
  void LayoutWindow(wxWindow* window);
  void EnableControl(wxWindow* control, bool enable);
  // The gauge's phase table (copied; phase 0 becomes current) and its current phase.
  void SetGaugePhases(wxGaugeEx* gauge, const std::vector<double>& weights);
  void SetGaugePhase(wxGaugeEx* gauge, int phase);
  // Stores the target and always posts EVT_GOTO_STEP, also on the GUI thread.
  void RequestStep(int target);

  // Shows a wxMessageBox over the dialog and returns its answer (wxYES, wxNO, wxCANCEL, wxOK).
  // From the worker the box is shown on the GUI thread while the worker waits; when the
  // wizard closes meanwhile the wait ends with wxCANCEL.
  int AskQuestion(const wxString& message, const wxString& caption, long style);
  // A run's question in its message box (wizard/QuestionBoxes.h), as AskQuestion.
  Answer AskQuestion(Question question, const QuestionFacts& facts);
  // Worker thread: pauses for the given time; false when the wizard started closing, in
  // which case the pause ends early.
  bool PauseFor(int milliseconds);
  // True once the wizard is closing: a worker checks it between blocks and ends soon.
  bool TestDestroy() override;

  // GUI thread, for the dialog only.
  // Cuts the worker off from the dialog: no more posts, pending questions and pauses end.
  void CancelWork();
  // True when the worker has returned (or never ran) within timeoutMs.
  bool WaitForEnd(int timeoutMs);
  // Answers the question the worker is waiting on, if any.
  void ShowPendingQuestion();
  // Unique per step object for the life of the program: the id of its posted events.
  int Serial() const { return m_serial; }

  CUpgradeSetup* m_setup = nullptr;  // the dialog's shared state, not owned
  wxWindow* m_target = nullptr;      // receiver of posted events (the dialog), not owned
  wxWindow* m_panel = nullptr;       // the step's panel, owned by the window tree
  int m_requestedStep = -1;          // last target passed to RequestStep

 private:
  void OnExit() override;
  // Queues event to m_target unless the link is closed; takes ownership of event.
  void Post(wxEvent* event);

  const int m_serial;
  std::mutex m_lock;  // guards everything below and m_target while the worker runs
  std::condition_variable m_changed;
  bool m_cancelled = false;   // set by the GUI thread when the wizard closes
  bool m_linkClosed = false;  // set once the worker has requested its step change
  bool m_finished = false;    // set by the worker thread as it ends
  bool m_questionPending = false;
  bool m_questionAnswered = false;
  wxString m_question;
  wxString m_questionCaption;
  long m_questionStyle = 0;
  int m_answer = 0;
};
