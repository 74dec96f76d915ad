// The port, detection and not-found steps in the wizard against simulated units: the
// port list, finding a unit with the panel's texts and gauge, nothing found and back,
// a forced port, and closing the wizard in the middle of the power-on wait.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/weakref.h>

#include <chrono>
#include <vector>

#include "planning/ComPortPanel.h"
#include "planning/UnitDetector.h"
#include "programmers/LongWait.h"
#include "programmers/SimplePanel.h"
#include "support/GuiWait.h"
#include "support/LogCapture.h"
#include "tests/planning/SimPorts.h"
#include "wizard/UpgradeDialog.h"
#include "wizard/UpgradeStep.h"

namespace {

using namespace std::chrono_literals;
using detecttest::SimPorts;
using testsupport::LogCapture;
using testsupport::ModalAnswers;
using testsupport::PumpUntil;

constexpr double kLongWaitScale = 0.01;
constexpr auto kDetectionBound = 20s;

// Stands for every step but the three under test: shows an empty panel and waits.
class CStandInStep : public CUpgradeStep {
  wxDECLARE_DYNAMIC_CLASS(CStandInStep);

 public:
  wxWindow* CreatePanel(wxWindow* parent) override {
    m_panel = new SimplePanel(parent);
    return m_panel;
  }
  bool CanGoBack() override { return true; }
  bool CanGoForward() override { return true; }
};

wxIMPLEMENT_DYNAMIC_CLASS(CStandInStep, CUpgradeStep);

const wxChar* const kStandIn = wxT("CStandInStep");
const wxChar* const kSteps[kStepCount] = {kStandIn,           wxT("CComPortStep"),
                                          wxT("CDetectStep"), wxT("CNotFoundStep"),
                                          kStandIn,           kStandIn,
                                          kStandIn,           kStandIn,
                                          kStandIn,           kStandIn,
                                          kStandIn,           kStandIn,
                                          kStandIn,           kStandIn,
                                          kStandIn,           kStandIn,
                                          kStandIn,           kStandIn};

// What the detection step's worker posts, in the order the dialog handles it.
class BridgeRecorder : public wxEventFilter {
 public:
  BridgeRecorder() { wxEvtHandler::AddFilter(this); }
  ~BridgeRecorder() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    const auto& command = static_cast<wxCommandEvent&>(event);
    if (event.GetEventType() == EVT_SET_LABEL) labels.push_back(command.GetString());
    if (event.GetEventType() == EVT_SET_GAUGE) gauge.push_back(command.GetInt());
    return Event_Skip;
  }
  std::vector<wxString> labels;
  std::vector<int> gauge;
};

void Click(wxButton* button) {
  wxCommandEvent click(wxEVT_BUTTON, button->GetId());
  click.SetEventObject(button);
  button->ProcessWindowEvent(click);
}

class DetectStepsTest : public testing::Test {
 protected:
  void SetUp() override {
    SetLongWaitScaleForTesting(kLongWaitScale);
    m_dialog = new upgradeDialog(nullptr, wxID_ANY, kSteps);
    m_dialog->Show();
  }
  void TearDown() override {
    if (m_dialog) m_dialog->Destroy();
    EXPECT_TRUE(PumpUntil([this] { return !m_dialog; }));
    SetLongWaitScaleForTesting(1.0);
  }
  bool ReachesStep(int index) {
    return PumpUntil([&] { return m_dialog->GetStepIndex() == index; }, kDetectionBound);
  }
  ComPortPanel* PortPanel() { return dynamic_cast<ComPortPanel*>(m_dialog->GetContent()); }
  SimplePanel* Simple() { return dynamic_cast<SimplePanel*>(m_dialog->GetContent()); }

  SimPorts ports;
  wxWeakRef<upgradeDialog> m_dialog;
};

TEST_F(DetectStepsTest, AutoDetectFindsTheUnit) {
  ports.AddUnit("COM2");
  ports.AddUnit("COM10");
  ports.AddUnit("COM1");
  ASSERT_TRUE(ports.IsOk());
  m_dialog->m_setup.m_redetect = true;
  m_dialog->GoToStep(kComPortStep);

  ComPortPanel* panel = PortPanel();
  ASSERT_NE(panel, nullptr);
  wxArrayString items;
  for (const wxString& item :
       {wxString("Auto Detect"), ports.Path("COM1"), ports.Path("COM10"), ports.Path("COM2")}) {
    items.Add(item);
  }
  EXPECT_EQ(panel->m_choice->GetStrings(), items);
  EXPECT_EQ(panel->m_choice->GetSelection(), 0);
  EXPECT_TRUE(panel->m_text->GetLabel().StartsWith(
      "Please make sure the Q82A/Q86 is plugged into an AC outlet"));
  EXPECT_TRUE(m_dialog->GetPreviousButton()->IsEnabled());
  EXPECT_TRUE(m_dialog->GetNextButton()->IsEnabled());

  BridgeRecorder posted;
  Click(m_dialog->GetNextButton());
  ASSERT_EQ(m_dialog->GetStepIndex(), kDetectStep);
  EXPECT_TRUE(m_dialog->m_setup.m_portName.empty());
  EXPECT_FALSE(m_dialog->m_setup.m_redetect);
  EXPECT_EQ(Simple()->m_label->GetLabel(), "Looking for Q82A/Q86...");
  EXPECT_TRUE(Simple()->m_label->IsShown());
  EXPECT_TRUE(Simple()->m_gauge->IsShown());
  EXPECT_FALSE(Simple()->m_heading->IsShown());
  EXPECT_FALSE(m_dialog->GetPreviousButton()->IsEnabled());
  EXPECT_FALSE(m_dialog->GetNextButton()->IsEnabled());

  ASSERT_TRUE(ReachesStep(4));
  const wxString path = ports.Path("COM1");
  EXPECT_EQ(m_dialog->m_setup.m_portName, path);
  EXPECT_EQ(m_dialog->m_setup.m_unit.m_model, "Q86");
  EXPECT_EQ(posted.labels,
            std::vector<wxString>{"Found Q86 on " + path + "\n\nChecking current versions..."});
  std::vector<int> percents(101);
  for (int i = 0; i <= 100; ++i) percents[i] = i;
  EXPECT_EQ(posted.gauge, percents);
}

TEST_F(DetectStepsTest, ChosenPortIsTheOnlyOneProbed) {
  CSimUnit& first = ports.AddUnit("COM1");
  ports.AddUnit("COM2");
  m_dialog->GoToStep(kComPortStep);
  PortPanel()->m_choice->SetSelection(2);
  LogCapture log;

  Click(m_dialog->GetNextButton());
  ASSERT_TRUE(ReachesStep(4));
  EXPECT_EQ(m_dialog->m_setup.m_portName, ports.Path("COM2"));
  EXPECT_TRUE(log.Contains(ports.Path("COM2") + " selected"));
  EXPECT_EQ(first.Transcript().ReceivedByteCount(), 0u);
}

TEST_F(DetectStepsTest, NothingFoundLeadsBackToThePortStep) {
  LogCapture log;
  m_dialog->GoToStep(kComPortStep);
  Click(m_dialog->GetNextButton());
  ASSERT_TRUE(ReachesStep(kNotFoundStep));

  EXPECT_TRUE(log.Contains("no unit was found"));
  SimplePanel* panel = Simple();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->m_heading->IsShown());
  EXPECT_FALSE(panel->m_label->IsShown());
  EXPECT_FALSE(panel->m_gauge->IsShown());
  wxString heading = panel->m_heading->GetLabel();
  heading.Replace("\n", " ");  // lines wrapped to the dialog
  EXPECT_TRUE(heading.StartsWith("No Q82A/Q86 was found."));
  EXPECT_TRUE(heading.Contains("the COM port selection.  Using the power switch"));
  EXPECT_TRUE(m_dialog->GetPreviousButton()->IsEnabled());
  EXPECT_FALSE(m_dialog->GetNextButton()->IsEnabled());

  Click(m_dialog->GetPreviousButton());
  EXPECT_EQ(m_dialog->GetStepIndex(), kComPortStep);
}

TEST_F(DetectStepsTest, ForcedPortSkipsThePortStep) {
  ports.AddUnit("COM1");
  m_dialog->m_setup.m_forcedPort = ports.Path("COM1");
  LogCapture log;
  m_dialog->GoToStep(kComPortStep);
  EXPECT_EQ(m_dialog->GetStepIndex(), kDetectStep);
  EXPECT_EQ(m_dialog->m_setup.m_portName, ports.Path("COM1"));
  ASSERT_TRUE(ReachesStep(4));
  EXPECT_TRUE(log.Contains(ports.Path("COM1") + " selected"));
}

TEST_F(DetectStepsTest, ClosingDuringThePowerOnWaitEndsAtOnce) {
  // The product's own timing: the power-on wait alone would take 30 s.
  SetLongWaitScaleForTesting(1.0);
  CSimUnit& unit = ports.AddUnit("COM1");
  m_dialog->m_setup.m_portName = ports.Path("COM1");
  m_dialog->GoToStep(kDetectStep);
  ASSERT_TRUE(PumpUntil([&] { return unit.Text().Value("Main.Power") == "On"; }, 10s));

  ModalAnswers answers({wxID_YES});
  m_dialog->Close(false);
  // Well within the wizard's own limit, beyond which it would end the program.
  EXPECT_TRUE(PumpUntil([this] { return !m_dialog; }, 1500ms));
  ASSERT_EQ(answers.GetShown().size(), 1u);
  EXPECT_EQ(answers.GetShown()[0].message, "Are you sure you want to exit?");
}

}  // namespace
