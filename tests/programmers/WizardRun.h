// A programmer step run in the real wizard under Xvfb: the dialog with every step of the
// product, entered at a step with the shared state prepared as detection would leave it,
// or started from a command line as the program does. The results are read as the summary
// comes up, since a "-fast" run closes the dialog by itself right after.
#pragma once

#include <gtest/gtest.h>
#include <wx/weakref.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/UpgradeDialog.h"
#include "run/LongWait.h"
#include "settings/SettingsBackup.h"
#include "support/GuiWait.h"
#include "wizard/StepSequence.h"

namespace programmertest {

class WizardRun : public wxEventFilter {
 public:
  WizardRun() : m_dialog(new upgradeDialog(nullptr, wxID_ANY)) {
    SetLongWaitScaleForTesting(0.01);
    CSettingsBackup::SetFolderForTesting(wxString(testing::TempDir()) + "wizard-backups");
    wxEvtHandler::AddFilter(this);
  }
  ~WizardRun() override {
    wxEvtHandler::RemoveFilter(this);
    if (m_dialog) m_dialog->Destroy();
    testsupport::PumpUntil([this] { return !m_dialog; });
    SetLongWaitScaleForTesting(1.0);
    CSettingsBackup::SetFolderForTesting(wxString());
  }

  upgradeDialog& Dialog() { return *m_dialog; }
  CUpgradeSetup& Setup() { return m_dialog->m_setup; }

  // Enters step and pumps until the summary is up; false when it does not come within limit.
  bool RunFrom(int step, std::chrono::seconds limit = std::chrono::seconds(120)) {
    m_dialog->GoToStep(step);
    return testsupport::PumpUntil([this] { return m_summaryShown; }, limit);
  }
  // The program's start with args (without the program name): the command line, then
  // step 0; true once the summary was up and the dialog has closed by itself ("-fast").
  bool RunCommandLine(const std::vector<wxString>& args,
                      std::chrono::seconds limit = std::chrono::seconds(120)) {
    std::vector<wxString> all = {"loader"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<wxChar*> argv;
    for (wxString& arg : all) argv.push_back(const_cast<wxChar*>(arg.wc_str()));
    if (!Setup().ParseCommandLine(static_cast<int>(argv.size()), argv.data())) return false;
    m_dialog->GoToStep(0);
    return testsupport::PumpUntil([this] { return !m_dialog; }, limit) && m_summaryShown;
  }

  // Pumps until the wizard shows step; false when it does not within limit.
  bool WaitForStep(int step, std::chrono::seconds limit = std::chrono::seconds(60)) {
    return testsupport::PumpUntil([&] { return m_dialog && m_dialog->GetStepIndex() == step; },
                                  limit);
  }
  // The user presses Next.
  void PressNext() {
    wxCommandEvent click(wxEVT_BUTTON, m_dialog->GetNextButton()->GetId());
    click.SetEventObject(m_dialog->GetNextButton());
    m_dialog->GetNextButton()->GetEventHandler()->ProcessEvent(click);
  }
  // The user presses Next, then the summary is awaited.
  bool NextToSummary(std::chrono::seconds limit = std::chrono::seconds(120)) {
    PressNext();
    return testsupport::PumpUntil([this] { return m_summaryShown; }, limit);
  }

  // Each component's result text as the summary showed it.
  const wxString& Result(int component) const { return m_results[component]; }
  bool SummaryShown() const { return m_summaryShown; }

  int FilterEvent(wxEvent& event) override {
    // The dialog's own destroy event comes from a base destructor: the dialog is no longer
    // one to ask (UndefinedBehaviorSanitizer).
    if (event.GetEventType() == wxEVT_DESTROY) return Event_Skip;
    // The finished step queues the dialog's close as it builds the summary: the state is
    // still whole here.
    if (m_dialog && m_dialog->GetStepIndex() == kFinishedStep && !m_summaryShown) {
      for (int i = 0; i < COMPONENT_COUNT; ++i) m_results[i] = Setup().m_result[i];
      m_summaryShown = true;
    }
    return Event_Skip;
  }

 private:
  wxWeakRef<upgradeDialog> m_dialog;
  bool m_summaryShown = false;
  wxString m_results[COMPONENT_COUNT];
};

}  // namespace programmertest
