// The wizard dialog with test-only step classes: walking, buttons, the worker bridge,
// questions from workers and closing on every kind of step.
#include <gtest/gtest.h>
#include <pthread.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <atomic>
#include <functional>
#include <vector>

#include "app/UpgradeDialog.h"
#include "support/GuiWait.h"
#include "support/LogCapture.h"
#include "wizard/AppIcon.h"
#include "wizard/SimplePanel.h"
#include "wizard/UpgradeStep.h"

namespace {

using testsupport::Click;
using testsupport::LogCapture;
using testsupport::ModalAnswers;
using testsupport::PumpUntil;
using testsupport::WaitFor;

class CTestStep;

// Per-index behaviour of the test steps. The CTestStep overrides read it each time the dialog
// asks, so a test can change an entry between GoToStep calls. SetUp and TearDown reset every
// entry.
struct StepConfig {
  bool enabled = true;
  bool canGoBack = true;
  bool canGoForward = true;
  // STEP_PREVIOUS keeps the ordinary backward walk for the Previous button; a test sets an
  // absolute index instead, as step 3 does with 1.
  int previous = STEP_PREVIOUS;
  std::function<void(CTestStep&)> work;  // runs as Entry when set
};

// Globals, because the dialog builds steps by class name through their default constructors, so no
// configuration can be passed in.
StepConfig g_steps[kStepCount];
// Runs before the new step builds its panel, while the old step's panel is still the dialog's
// content, so a test can read the old controls at the moment of the change.
std::function<void(int index)> g_onCreatePanel;
// TearDown expects zero and several tests expect exactly one, which checks that the dialog keeps
// only its current step alive.
std::atomic<int> g_liveSteps{0};
std::atomic<int> g_createdSteps{0};

// Each of the 18 concrete classes below only passes its index. Entry runs on the step's worker
// thread, which carries the class name, as WorkerQuestionIsAnsweredOnTheGuiThread checks.
class CTestStep : public CUpgradeStep {
  wxDECLARE_ABSTRACT_CLASS(CTestStep);

 public:
  explicit CTestStep(int index) : m_index(index) {
    ++g_liveSteps;
    ++g_createdSteps;
  }
  ~CTestStep() override { --g_liveSteps; }

  bool IsEnabled() override { return g_steps[m_index].enabled; }
  // Builds a SimplePanel labelled "step N" with its label and gauge shown, and sets m_panel and
  // m_target from it before returning it to the dialog.
  wxWindow* CreatePanel(wxWindow* parent) override {
    if (g_onCreatePanel) g_onCreatePanel(m_index);
    m_simple = new SimplePanel(parent);
    m_simple->m_label->SetLabel(wxString::Format("step %d", m_index));
    m_simple->m_label->Show();
    m_simple->m_gauge->Show();
    m_panel = m_simple;
    m_target = parent;
    return m_simple;
  }
  // Without configured work the worker returns at once.
  void* Entry() override {
    if (g_steps[m_index].work) g_steps[m_index].work(*this);
    return nullptr;
  }
  int GetPreviousStep() override { return g_steps[m_index].previous; }
  bool CanGoBack() override { return g_steps[m_index].canGoBack; }
  bool CanGoForward() override { return g_steps[m_index].canGoForward; }

  const int m_index;
  // Kept with its own type so worker lambdas can reach m_label and m_gauge.
  SimplePanel* m_simple = nullptr;
};

wxIMPLEMENT_ABSTRACT_CLASS(CTestStep, CUpgradeStep);

// A default-constructible dynamic class per index, so the dialog can create it from the name in
// kTestStepNames.
#define TEST_STEP(n)                       \
  class CTestStep##n : public CTestStep {  \
    wxDECLARE_DYNAMIC_CLASS(CTestStep##n); \
                                           \
   public:                                 \
    CTestStep##n() : CTestStep(n) {}       \
  };                                       \
  wxIMPLEMENT_DYNAMIC_CLASS(CTestStep##n, CTestStep)

TEST_STEP(0);
TEST_STEP(1);
TEST_STEP(2);
TEST_STEP(3);
TEST_STEP(4);
TEST_STEP(5);
TEST_STEP(6);
TEST_STEP(7);
TEST_STEP(8);
TEST_STEP(9);
TEST_STEP(10);
TEST_STEP(11);
TEST_STEP(12);
TEST_STEP(13);
TEST_STEP(14);
TEST_STEP(15);
TEST_STEP(16);
TEST_STEP(17);

// Given to the dialog in place of StepClassNames; entry i names CTestStep<i>.
const wxChar* const kTestStepNames[kStepCount] = {
    wxT("CTestStep0"),  wxT("CTestStep1"),  wxT("CTestStep2"),  wxT("CTestStep3"),
    wxT("CTestStep4"),  wxT("CTestStep5"),  wxT("CTestStep6"),  wxT("CTestStep7"),
    wxT("CTestStep8"),  wxT("CTestStep9"),  wxT("CTestStep10"), wxT("CTestStep11"),
    wxT("CTestStep12"), wxT("CTestStep13"), wxT("CTestStep14"), wxT("CTestStep15"),
    wxT("CTestStep16"), wxT("CTestStep17")};

// Records the bridge events the dialog receives, in the order it handles them.
class BridgeRecorder : public wxEventFilter {
 public:
  struct Seen {
    wxEventType type;
    wxString text;
    int value;
    long extra;
  };
  // Registered as a global event filter for the recorder's lifetime, so it sees each bridge event
  // before the dialog's handlers.
  BridgeRecorder() { wxEvtHandler::AddFilter(this); }
  ~BridgeRecorder() override { wxEvtHandler::RemoveFilter(this); }
  // Only the four bridge event types are recorded. Event_Skip lets every event go on to normal
  // processing, so recording does not change what the dialog does.
  int FilterEvent(wxEvent& event) override {
    const wxEventType type = event.GetEventType();
    if (type == EVT_SET_LABEL || type == EVT_SET_GAUGE || type == EVT_LAYOUT ||
        type == EVT_GOTO_STEP) {
      const auto& command = static_cast<wxCommandEvent&>(event);
      seen.push_back({type, command.GetString(), command.GetInt(), command.GetExtraLong()});
    }
    return Event_Skip;
  }
  std::vector<Seen> seen;
};

// Yields null when the current content is not a SimplePanel.
SimplePanel* ContentPanel(upgradeDialog* dialog) {
  return dynamic_cast<SimplePanel*>(dialog->GetContent());
}

class WizardDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    for (auto& step : g_steps) step = StepConfig();
    g_onCreatePanel = nullptr;
    m_dialog = new upgradeDialog(nullptr, wxID_ANY, kTestStepNames);
    m_dialog->Show();
  }
  // Destroy is deferred, and the weak reference turns null only once the dialog is really deleted,
  // so TearDown pumps until then before requiring that no step is left. Tests that closed the
  // dialog leave it null, and Destroy is skipped.
  void TearDown() override {
    if (m_dialog) m_dialog->Destroy();
    EXPECT_TRUE(PumpUntil([this] { return !m_dialog; }));
    EXPECT_EQ(g_liveSteps, 0);
    g_onCreatePanel = nullptr;
    for (auto& step : g_steps) step = StepConfig();
  }
  bool Closed() {
    return PumpUntil([this] { return !m_dialog; });
  }

  wxWeakRef<upgradeDialog> m_dialog;
};

// The client area must be 400 by 300 dialog units, and the bitmap must be a kAppIconSize square.
TEST_F(WizardDialogTest, HeaderAndButtons) {
  EXPECT_EQ(m_dialog->GetTitle(), "Q82A/Q86 Firmware Loader");
  auto* header = wxWindow::FindWindowByName("ID_STATICTEXT1", m_dialog);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->GetLabel(), "Q82A/Q86 Firmware Loader");
  EXPECT_EQ(m_dialog->GetPreviousButton()->GetLabel(), "&Previous");
  EXPECT_EQ(m_dialog->GetNextButton()->GetLabel(), "&Next");
  EXPECT_EQ(m_dialog->GetExitButton()->GetLabel(), "E&xit");
  EXPECT_EQ(m_dialog->GetContent()->GetName(), "ID_PANEL1");
  EXPECT_EQ(m_dialog->GetClientSize(), m_dialog->ConvertDialogToPixels(wxSize(400, 300)));
  auto* bitmap =
      dynamic_cast<wxStaticBitmap*>(wxWindow::FindWindowByName("ID_STATICBITMAP1", m_dialog));
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->GetBitmap().GetSize(), wxSize(kAppIconSize, kAppIconSize));
}

// With 0 and 1 disabled the walk lands on 2. Disabling 4 then makes Next go 2 to 3 to 5.
TEST_F(WizardDialogTest, WalksOverDisabledStepsAndReplacesPanels) {
  g_steps[0].enabled = false;
  g_steps[1].enabled = false;
  m_dialog->GoToStep(0);
  EXPECT_EQ(m_dialog->GetStepIndex(), 2);
  EXPECT_EQ(ContentPanel(m_dialog)->m_label->GetLabel(), "step 2");

  g_steps[4].enabled = false;
  m_dialog->GoToStep(STEP_NEXT);
  EXPECT_EQ(m_dialog->GetStepIndex(), 3);
  m_dialog->GoToStep(STEP_NEXT);
  EXPECT_EQ(m_dialog->GetStepIndex(), 5);
  // Backward past index 0 turns round and lands on the first enabled step.
  m_dialog->GoToStep(1);
  EXPECT_EQ(m_dialog->GetStepIndex(), 2);
  // Only the step now shown is alive after all the walking.
  EXPECT_EQ(g_liveSteps, 1);
  EXPECT_EQ(ContentPanel(m_dialog)->m_label->GetLabel(), "step 2");
}

// Going to the current index replaces the step with a newly created one instead of keeping it.
TEST_F(WizardDialogTest, SameIndexMakesAFreshStep) {
  m_dialog->GoToStep(5);
  const int created = g_createdSteps;
  m_dialog->GoToStep(5);
  EXPECT_EQ(m_dialog->GetStepIndex(), 5);
  EXPECT_EQ(g_createdSteps, created + 1);
  EXPECT_EQ(g_liveSteps, 1);
}

// 18 lies between the last index and STEP_NEXT, and -1 and 21 lie outside the targets. None of
// them moves the dialog.
TEST_F(WizardDialogTest, InvalidTargetIsLoggedAndIgnored) {
  m_dialog->GoToStep(4);
  LogCapture log;
  for (int target : {18, -1, 21}) m_dialog->GoToStep(target);
  EXPECT_EQ(m_dialog->GetStepIndex(), 4);
  EXPECT_TRUE(log.Contains("invalid step target 18"));
  EXPECT_TRUE(log.Contains("invalid step target -1"));
}

// The two navigation buttons follow each step's CanGoBack and CanGoForward, while Exit stays
// enabled on every step.
TEST_F(WizardDialogTest, ButtonsFollowTheStep) {
  const struct {
    int index;
    bool canGoBack;
    bool canGoForward;
  } cases[] = {
      {0, false, true}, {1, true, true}, {2, false, false}, {3, true, false}, {17, true, false}};
  for (const auto& c : cases) {
    g_steps[c.index].canGoBack = c.canGoBack;
    g_steps[c.index].canGoForward = c.canGoForward;
  }
  for (const auto& c : cases) {
    m_dialog->GoToStep(c.index);
    EXPECT_EQ(m_dialog->GetPreviousButton()->IsEnabled(), c.canGoBack) << c.index;
    EXPECT_EQ(m_dialog->GetNextButton()->IsEnabled(), c.canGoForward) << c.index;
    EXPECT_TRUE(m_dialog->GetExitButton()->IsEnabled());
  }
}

// Next takes focus when the step can go forward. Otherwise Previous takes it, except on 17, where
// Exit does. With neither, the page itself takes focus.
TEST_F(WizardDialogTest, FocusIsOnThePagesNextAction) {
  // The pointer in the dialog makes it the active window on a display without a window
  // manager, as a click would.
  const wxRect rect = m_dialog->GetScreenRect();
  wxUIActionSimulator().MouseMove(rect.GetPosition() + wxSize(rect.width / 2, rect.height / 2));
  ASSERT_TRUE(PumpUntil([this] { return m_dialog->IsActive(); }));
  enum class Focus { Next, Previous, Exit, Page };
  const struct {
    int index;
    bool canGoBack;
    bool canGoForward;
    Focus focus;
  } cases[] = {{0, false, true, Focus::Next},
               {2, false, false, Focus::Page},  // at work: no button to press by mistake
               {3, true, false, Focus::Previous},
               {17, true, false, Focus::Exit},
               {6, true, true, Focus::Next}};
  for (const auto& c : cases) {
    g_steps[c.index].canGoBack = c.canGoBack;
    g_steps[c.index].canGoForward = c.canGoForward;
  }
  for (const auto& c : cases) {
    m_dialog->GoToStep(c.index);
    wxWindow* expected = c.focus == Focus::Next       ? m_dialog->GetNextButton()
                         : c.focus == Focus::Previous ? m_dialog->GetPreviousButton()
                         : c.focus == Focus::Exit     ? m_dialog->GetExitButton()
                                                      : m_dialog->GetContent();
    // Focus moves through events, so the check pumps until it settles.
    EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == expected; })) << c.index;
  }
}

// Next from 1 skips the disabled 2. Previous from 4 walks back to 3, and Previous from 3 follows
// its GetPreviousStep to 1.
TEST_F(WizardDialogTest, NextAndPreviousFollowTheStepsTargets) {
  g_steps[3].previous = 1;
  g_steps[2].enabled = false;
  m_dialog->GoToStep(1);
  Click(m_dialog->GetNextButton());
  EXPECT_EQ(m_dialog->GetStepIndex(), 3);
  Click(m_dialog->GetNextButton());
  EXPECT_EQ(m_dialog->GetStepIndex(), 4);
  Click(m_dialog->GetPreviousButton());
  EXPECT_EQ(m_dialog->GetStepIndex(), 3);
  Click(m_dialog->GetPreviousButton());
  EXPECT_EQ(m_dialog->GetStepIndex(), 1);
}

// An unregistered name and a registered class that is no step both count as disabled, so Next from
// 2 lands on 5. Each is logged by name.
TEST_F(WizardDialogTest, MissingStepClassCountsAsDisabled) {
  const wxChar* names[kStepCount];
  for (int i = 0; i < kStepCount; ++i) names[i] = kTestStepNames[i];
  names[3] = wxT("CNoSuchStep");
  names[4] = wxT("wxPanel");  // registered, but not a step
  wxWeakRef<upgradeDialog> dialog = new upgradeDialog(nullptr, wxID_ANY, names);
  LogCapture log;
  dialog->GoToStep(2);
  dialog->GoToStep(STEP_NEXT);
  EXPECT_EQ(dialog->GetStepIndex(), 5);
  EXPECT_TRUE(log.Contains("step CNoSuchStep is not available"));
  EXPECT_TRUE(log.Contains("step wxPanel is not available"));
  dialog->Destroy();
  EXPECT_TRUE(PumpUntil([&] { return !dialog; }));
}

// With no creatable step the dialog stays at -1 with no step and both navigation buttons off.
// Closing asks nothing, matching the empty question for -1.
TEST_F(WizardDialogTest, NoStepsAtAllLeavesOnlyExit) {
  const wxChar* names[kStepCount];
  for (auto& name : names) name = wxT("CNoSuchStep");
  wxWeakRef<upgradeDialog> dialog = new upgradeDialog(nullptr, wxID_ANY, names);
  LogCapture log;
  dialog->GoToStep(0);
  EXPECT_EQ(dialog->GetStepIndex(), -1);
  EXPECT_EQ(dialog->GetStep(), nullptr);
  EXPECT_TRUE(log.Contains("no step to show after step -1"));
  EXPECT_FALSE(dialog->GetPreviousButton()->IsEnabled());
  EXPECT_FALSE(dialog->GetNextButton()->IsEnabled());
  ModalAnswers answers;
  dialog->Close(false);
  EXPECT_TRUE(answers.GetShown().empty());
  EXPECT_TRUE(PumpUntil([&] { return !dialog; }));
}

// Every call the worker makes before RequestStep reaches the dialog in order, before the step
// change. The label posted after the request never arrives. A zero-length AnimateGauge arrives as
// a plain gauge set.
TEST_F(WizardDialogTest, WorkerEventsArriveInOrderBeforeTheStepChange) {
  g_steps[7].work = [](CTestStep& s) {
    s.SetText(s.m_simple->m_label, "first");
    s.SetGaugeValue(s.m_simple->m_gauge, 10);
    s.SetText(s.m_simple->m_label, "second");
    s.AnimateGauge(s.m_simple->m_gauge, 50, 0);
    s.LayoutWindow(s.m_simple);
    s.RequestStep(STEP_NEXT);
    s.SetText(s.m_simple->m_label, "after the request");  // must not be posted
  };
  wxString labelAtChange;
  int gaugeAtChange = -1;
  bool animatingAtChange = true;
  // Snapshot of the old panel taken just as step 8 is created.
  g_onCreatePanel = [&](int index) {
    if (index != 8) return;
    SimplePanel* old = ContentPanel(m_dialog);
    labelAtChange = old->m_label->GetLabel();
    gaugeAtChange = old->m_gauge->GetValue();
    animatingAtChange = old->m_gauge->IsAnimating();
  };
  BridgeRecorder recorder;
  m_dialog->GoToStep(7);
  ASSERT_TRUE(PumpUntil([this] { return m_dialog->GetStepIndex() == 8; }));

  EXPECT_EQ(labelAtChange, "second");
  EXPECT_EQ(gaugeAtChange, 500);  // 0 ms arrives as a plain set of 50 %
  EXPECT_FALSE(animatingAtChange);
  ASSERT_EQ(recorder.seen.size(), 6u);
  EXPECT_EQ(recorder.seen[0].type, EVT_SET_LABEL);
  EXPECT_EQ(recorder.seen[0].text, "first");
  EXPECT_EQ(recorder.seen[1].type, EVT_SET_GAUGE);
  EXPECT_EQ(recorder.seen[1].value, 10);
  EXPECT_EQ(recorder.seen[1].extra, 0);
  EXPECT_EQ(recorder.seen[2].text, "second");
  EXPECT_EQ(recorder.seen[3].type, EVT_SET_GAUGE);
  EXPECT_EQ(recorder.seen[3].value, 50);
  EXPECT_EQ(recorder.seen[3].extra, 0);
  EXPECT_EQ(recorder.seen[4].type, EVT_LAYOUT);
  EXPECT_EQ(recorder.seen[5].type, EVT_GOTO_STEP);
}

// Phase 0 and phase 1 each take half. Phase 1 at 50 gives 500 for the finished first half plus 250
// for half of the second, so 750.
TEST_F(WizardDialogTest, PhaseChangesFromWorkerKeepTheirOrder) {
  g_steps[7].work = [](CTestStep& s) {
    {
      const std::vector<double> weights = {0.5, 0.5};  // gone before the GUI thread applies it
      s.SetGaugePhases(s.m_simple->m_gauge, weights);
    }
    s.SetGaugeValue(s.m_simple->m_gauge, 40);
    s.SetGaugePhase(s.m_simple->m_gauge, 1);
    s.SetGaugeValue(s.m_simple->m_gauge, 50);
    s.RequestStep(STEP_NEXT);
  };
  int gaugeAtChange = -1;
  g_onCreatePanel = [&](int index) {
    if (index == 8) gaugeAtChange = ContentPanel(m_dialog)->m_gauge->GetValue();
  };
  m_dialog->GoToStep(7);
  ASSERT_TRUE(PumpUntil([this] { return m_dialog->GetStepIndex() == 8; }));
  EXPECT_EQ(gaugeAtChange, 750);
}

// WaitFor does not pump, so the label, phase, layout and step-12 request stay queued. Going to 9
// must discard them, or the dialog would end up on 12.
TEST_F(WizardDialogTest, EventsQueuedByALeftStepAreDropped) {
  std::atomic<bool> posted{false};
  g_steps[7].work = [&](CTestStep& s) {
    s.SetText(s.m_simple->m_label, "late");
    s.SetGaugePhase(s.m_simple->m_gauge, 0);
    s.LayoutWindow(s.m_simple);
    s.RequestStep(12);
    posted = true;
  };
  m_dialog->GoToStep(7);
  // The events wait in the queue while the step is left; they name controls of its panel,
  // which goes with it.
  ASSERT_TRUE(WaitFor([&] { return posted.load(); }, testsupport::kWaitLimit));
  m_dialog->GoToStep(9);
  ASSERT_TRUE(PumpUntil([] { return !wxTheApp->HasPendingEvents(); }));
  EXPECT_EQ(m_dialog->GetStepIndex(), 9);
}

// A 300 ms glide to 100 must be seen running and then end exactly at 1000.
TEST_F(WizardDialogTest, GlideRequestedByWorkerLandsOnTarget) {
  g_steps[7].work = [](CTestStep& s) { s.AnimateGauge(s.m_simple->m_gauge, 100, 300); };
  m_dialog->GoToStep(7);
  wxGaugeEx* gauge = ContentPanel(m_dialog)->m_gauge;
  ASSERT_TRUE(PumpUntil([&] { return gauge->IsAnimating(); }));
  ASSERT_TRUE(PumpUntil([&] { return !gauge->IsAnimating(); }));
  EXPECT_EQ(gauge->GetValue(), 1000);
}

// The worker blocks in AskQuestion until the GUI thread shows the box during pumping. The wxID_NO
// answer comes back to the worker as wxNO.
TEST_F(WizardDialogTest, WorkerQuestionIsAnsweredOnTheGuiThread) {
  std::atomic<int> answer{0};
  char threadName[16] = {};
  g_steps[9].work = [&](CTestStep& s) {
    answer = s.AskQuestion("Try again?", "Question", wxYES_NO | wxCANCEL | wxICON_ERROR);
    pthread_getname_np(pthread_self(), threadName, sizeof threadName);
    s.RequestStep(kFinishedStep);
  };
  ModalAnswers answers({wxID_NO});
  m_dialog->GoToStep(9);
  ASSERT_TRUE(PumpUntil([this] { return m_dialog->GetStepIndex() == kFinishedStep; }));
  EXPECT_EQ(answer, wxNO);
  ASSERT_EQ(answers.GetShown().size(), 1u);
  EXPECT_EQ(answers.GetShown()[0].caption, "Question");
  EXPECT_EQ(answers.GetShown()[0].message, "Try again?");
  EXPECT_STREQ(threadName, "CTestStep9");  // named before the box could be answered
}

struct CloseCase {
  int index;
  int answer;
  bool asked;
  bool warned;
  bool closes;
};

// Each case runs on a fresh dialog when the previous case closed it. Close(false) lets the dialog
// ask and refuse.
TEST_F(WizardDialogTest, ExitQuestionPerStepRange) {
  const CloseCase cases[] = {
      {0, wxID_NO, false, false, true},  {1, wxID_NO, false, false, true},
      {2, wxID_NO, true, false, false},  {6, wxID_NO, true, false, false},
      {7, wxID_NO, true, true, false},   {16, wxID_NO, true, true, false},
      {17, wxID_NO, false, false, true}, {2, wxID_YES, true, false, true},
      {16, wxID_YES, true, true, true},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << c.index << " answer " << c.answer);
    if (!m_dialog) m_dialog = new upgradeDialog(nullptr, wxID_ANY, kTestStepNames);
    m_dialog->GoToStep(c.index);
    ModalAnswers answers({c.answer});
    m_dialog->Close(false);
    ASSERT_EQ(answers.GetShown().size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(answers.GetShown()[0].caption, "Confirm Exit");
      EXPECT_EQ(answers.GetShown()[0].message, ExitQuestion(c.index));
      EXPECT_EQ(answers.GetShown()[0].message.Contains("inoperable"), c.warned);
    }
    if (c.closes) {
      EXPECT_TRUE(Closed());
    } else {
      EXPECT_FALSE(m_dialog->IsBeingDeleted());
      EXPECT_EQ(m_dialog->GetStepIndex(), c.index);
    }
  }
}

// The close interrupts PauseFor, which then returns false. ended is checked straight after Close
// without pumping, so Close returns only after the worker has finished.
TEST_F(WizardDialogTest, ClosingStopsACooperativeWorker) {
  std::atomic<bool> pausing{false};
  std::atomic<bool> pauseCompleted{true};
  std::atomic<bool> ended{false};
  g_steps[7].work = [&](CTestStep& s) {
    pausing = true;
    pauseCompleted = s.PauseFor(60000);
    s.SetText(s.m_simple->m_label, "after the close");  // the dialog is leaving: dropped
    s.RequestStep(STEP_NEXT);
    ended = s.TestDestroy();
  };
  m_dialog->GoToStep(7);
  ASSERT_TRUE(WaitFor([&] { return pausing.load(); }));
  ModalAnswers answers({wxID_YES});
  m_dialog->Close(false);
  EXPECT_TRUE(ended);
  EXPECT_FALSE(pauseCompleted);
  EXPECT_TRUE(Closed());
}

// The worker's question is never shown because nothing pumps. Closing answers it with wxCANCEL,
// and the exit confirmation is the only box shown.
TEST_F(WizardDialogTest, ClosingReleasesAWorkerWaitingForAnAnswer) {
  std::atomic<bool> asking{false};
  std::atomic<int> answer{0};
  g_steps[12].work = [&](CTestStep& s) {
    asking = true;
    answer = s.AskQuestion("Try again?", "Question", wxYES_NO | wxCANCEL);
  };
  m_dialog->GoToStep(12);
  // No pumping here: the question stays unanswered while the user closes the wizard.
  ASSERT_TRUE(WaitFor([&] { return asking.load(); }));
  ModalAnswers answers({wxID_YES});
  m_dialog->Close(false);
  EXPECT_EQ(answer, wxCANCEL);
  EXPECT_TRUE(Closed());
  ASSERT_EQ(answers.GetShown().size(), 1u);
  EXPECT_EQ(answers.GetShown()[0].caption, "Confirm Exit");
}

// The death-test style set here re-runs the test binary in a child process. The stuck worker is
// configured inside the block, so only that child sees it, and the child must end with code 0 and
// the given message.
TEST_F(WizardDialogTest, WorkerThatIgnoresTheCloseEndsWithTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        g_steps[10].work = [](CTestStep&) {
          for (;;) wxMilliSleep(50);  // stuck in a wait that knows nothing of cancelling
        };
        m_dialog->GoToStep(10);
        ModalAnswers answers({wxID_YES});
        m_dialog->Close(false);
      },
      testing::ExitedWithCode(0), "step worker did not stop, ending the program");
}

}  // namespace
