// Bounded waiting for GUI tests: pump the toolkit's events (timers, posted events, idle
// work such as deferred window deletion and queued log messages) until a condition holds.
// Also answers modal boxes so that a test never blocks on one.
#pragma once

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <chrono>
#include <deque>
#include <vector>

#include "support/WaitFor.h"

namespace testsupport {

// One round of everything the main loop would do.
inline void PumpEvents() {
  if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_ALL);
  wxTheApp->ProcessPendingEvents();
  wxTheApp->ProcessIdle();
}

// A click on button, handled at once as the user's would be.
inline void Click(wxButton* button) {
  wxCommandEvent click(wxEVT_BUTTON, button->GetId());
  click.SetEventObject(button);
  button->ProcessWindowEvent(click);
}

// Returns true as soon as pred() holds; false when the limit passes first.
template <class Pred>
bool PumpUntil(Pred pred, std::chrono::milliseconds limit = kWaitLimit) {
  return WaitFor(
      [&] {
        PumpEvents();
        return pred();
      },
      limit);
}

// While alive, every modal dialog (wxMessageBox included) ends at once with the next queued
// answer (wxID_YES, wxID_NO, wxID_CANCEL ...; wxID_CANCEL once the queue is empty) and is
// recorded with its caption and message.
class ModalAnswers : public wxModalDialogHook {
 public:
  struct Shown {
    wxString caption;
    wxString message;
    long style;
  };

  explicit ModalAnswers(std::deque<int> answers = {}) : m_answers(std::move(answers)) {
    Register();
  }
  ~ModalAnswers() override { Unregister(); }

  void Queue(int answer) { m_answers.push_back(answer); }
  const std::vector<Shown>& GetShown() const { return m_shown; }

 protected:
  int Enter(wxDialog* dialog) override {
    Shown shown{dialog->GetTitle(), wxString(), 0};
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
      shown.message = box->GetMessage();
      shown.style = box->GetMessageDialogStyle();
    }
    m_shown.push_back(shown);
    if (m_answers.empty()) return wxID_CANCEL;
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
  }
  void Exit(wxDialog*) override {}

 private:
  std::deque<int> m_answers;
  std::vector<Shown> m_shown;
};

}  // namespace testsupport
