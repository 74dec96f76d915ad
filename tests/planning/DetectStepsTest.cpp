// The port, detection and not-found steps in the wizard against simulated units: the
// port list, finding a unit with the panel's texts and gauge, nothing found and back,
// a forced port, and closing the wizard in the middle of the power-on wait.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <chrono>
#include <climits>
#include <fstream>
#include <string>
#include <vector>

#include "app/KeyShortcuts.h"
#include "app/UpgradeDialog.h"
#include "planning/ComPortPanel.h"
#include "planning/NetworkPortHistory.h"
#include "planning/UnitDetector.h"
#include "run/LongWait.h"
#include "serial/PortAccessPosix.h"
#include "wizard/SimplePanel.h"
#include "support/GuiWait.h"
#include "support/LogCapture.h"
#include "tests/support/Ser2netServer.h"
#include "tests/planning/SimPorts.h"
#include "wizard/SimplePanel.h"
#include "wizard/UpgradeStep.h"

namespace {

using namespace std::chrono_literals;
using detecttest::SimPorts;
using testsupport::Click;
using testsupport::LogCapture;
using testsupport::ModalAnswers;
using testsupport::PumpUntil;

// Long waits run at a hundredth of their length, so the power-on wait ends well inside a test;
// ClosingDuringThePowerOnWaitEndsAtOnce puts the scale back to 1.0 for its own timing.
constexpr double kLongWaitScale = 0.01;
// Upper limit for ReachesStep. It must cover probing several simulated ports plus the scaled
// power-on wait, or the step assertion fails before detection is done.
constexpr auto kDetectionBound = 20s;

// Stands for every step but the three under test: shows an empty panel and waits.
class CStandInStep : public CUpgradeStep {
  // Registering the class with wx's runtime type information lets the name string "CStandInStep"
  // in kSteps be turned into an instance.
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
  // The filter is active for exactly the recorder's lifetime. Create it just before the action
  // whose posts should be captured, and let it go out of scope before the dialog is destroyed.
  BridgeRecorder() { wxEvtHandler::AddFilter(this); }
  ~BridgeRecorder() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    const auto& command = static_cast<wxCommandEvent&>(event);
    // Only the two bridge event types are read. All other events pass through untouched and are
    // not recorded.
    if (event.GetEventType() == EVT_SET_LABEL) labels.push_back(command.GetString());
    if (event.GetEventType() == EVT_SET_GAUGE) gauge.push_back(command.GetInt());
    // Event_Skip lets each event go on to its normal handler, so the dialog still updates its
    // label and gauge while they are recorded.
    return Event_Skip;
  }
  // Both vectors keep arrival order, so a test can compare the exact sequence, e.g. gauge 0, 1, …,
  // 100.
  std::vector<wxString> labels;
  std::vector<int> gauge;
};

class DetectStepsTest : public testing::Test {
 protected:
  void SetUp() override {
    // The scale is set before the dialog exists, so every wait the dialog or its worker starts
    // already uses it.
    SetLongWaitScaleForTesting(kLongWaitScale);
    m_dialog = new upgradeDialog(nullptr, wxID_ANY, kSteps);
    m_dialog->Show();
  }
  void TearDown() override {
    // Destroy only schedules deletion. The test closing the dialog itself leaves m_dialog null,
    // and the guard then skips this call.
    if (m_dialog) m_dialog->Destroy();
    // The weak reference becomes null only when the window is really deleted. Pumping until then
    // ensures no worker or dialog outlives the test before the scale is restored.
    EXPECT_TRUE(PumpUntil([this] { return !m_dialog; }));
    SetLongWaitScaleForTesting(1.0);
  }
  bool ReachesStep(int index) {
    // True once the dialog shows the step at index; false if kDetectionBound passes first.
    return PumpUntil([&] { return m_dialog->GetStepIndex() == index; }, kDetectionBound);
  }
  // dynamic_cast yields nullptr when the current content is another panel type, which is why tests
  // assert non-null before using the result.
  ComPortPanel* PortPanel() { return dynamic_cast<ComPortPanel*>(m_dialog->GetContent()); }
  SimplePanel* Simple() { return dynamic_cast<SimplePanel*>(m_dialog->GetContent()); }

  // No units exist until a test adds them. A test that adds none sees a machine with no serial
  // ports.
  SimPorts ports;
  // wxWeakRef becomes null when the dialog is deleted. TearDown and the closing test use that to
  // see the window is gone.
  wxWeakRef<upgradeDialog> m_dialog;
};

TEST_F(DetectStepsTest, AutoDetectFindsTheUnit) {
  // Added out of counting order to show that the list sorts them: Auto Detect first, then COM1,
  // COM2, COM10.
  ports.AddUnit("COM2");
  ports.AddUnit("COM10");
  ports.AddUnit("COM1");
  ASSERT_TRUE(ports.IsOk());
  // Set beforehand so the test can check that moving on from the port step clears a pending
  // re-detection.
  m_dialog->m_setup.m_redetect = true;
  m_dialog->GoToStep(kComPortStep);

  ComPortPanel* panel = PortPanel();
  ASSERT_NE(panel, nullptr);
  wxArrayString items;
  for (const wxString& item :
       {wxString("Auto Detect"), ports.Path("COM1"), ports.Path("COM2"), ports.Path("COM10")}) {
    items.Add(item);
  }
  EXPECT_EQ(panel->m_choice->GetStrings(), items);
  EXPECT_EQ(panel->m_choice->GetSelection(), 0);
  EXPECT_TRUE(panel->m_text->GetLabel().StartsWith(
      "Please make sure the Q82A/Q86 is plugged into an AC outlet"));
  EXPECT_TRUE(m_dialog->GetPreviousButton()->IsEnabled());
  EXPECT_TRUE(m_dialog->GetNextButton()->IsEnabled());

  // Created only now, so it sees the detection worker's posts and nothing from the port step.
  BridgeRecorder posted;
  Click(m_dialog->GetNextButton());
  ASSERT_EQ(m_dialog->GetStepIndex(), kDetectStep);
  // With Auto Detect chosen, the port name stays empty until detection has found a unit.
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
  // All three units answer, so the first in counting order, COM1, is the one kept.
  EXPECT_EQ(m_dialog->m_setup.m_portName, path);
  EXPECT_EQ(m_dialog->m_setup.m_unit.m_model, "Q86");
  EXPECT_EQ(posted.labels,
            std::vector<wxString>{"Found Q86 on " + path + "\n\nChecking current versions..."});
  // The gauge is expected to receive each percentage from 0 to 100 once, in order, and the label
  // only the single "Found" text.
  std::vector<int> percents(101);
  for (int i = 0; i <= 100; ++i) percents[i] = i;
  EXPECT_EQ(posted.gauge, percents);
}

// A unit on another machine: its address typed beside the local ports, remembered, offered
// again and probed by Auto Detect after the local ports.
TEST_F(DetectStepsTest, ATypedNetworkPortIsUsedRememberedAndFoundByAutoDetect) {
  // A temporary store keeps the remembered addresses out of any real one and starts the list
  // empty.
  const wxString store = wxFileName::CreateTempFileName("loader-network-ports");
  SetNetworkPortStoreForTesting(store);
  CSimUnit remote;
  // The server publishes the remote unit's line at Url(). Detection reaches that unit only through
  // the network address, never as a local port.
  testsupport::Ser2netServer server(remote.SlavePath());
  ASSERT_TRUE(remote.IsOk() && server.IsOk());
  const wxString url = server.Url();
  LogCapture log;

  m_dialog->GoToStep(kComPortStep);
  EXPECT_TRUE(PortPanel()->m_network->GetStrings().empty());
  // The surrounding spaces are expected to be trimmed: both the port name and the remembered entry
  // equal url exactly.
  PortPanel()->m_network->SetValue("  " + url + " ");
  Click(m_dialog->GetNextButton());
  ASSERT_TRUE(ReachesStep(4));
  EXPECT_EQ(m_dialog->m_setup.m_portName, url);
  EXPECT_TRUE(log.Contains("found Q86 on " + url));
  EXPECT_EQ(RememberedNetworkPorts(), wxArrayString(1, &url));

  m_dialog->GoToStep(kComPortStep);
  ComPortPanel* panel = PortPanel();
  EXPECT_EQ(panel->m_network->GetStrings(), wxArrayString(1, &url));
  // The address is offered in the list but not pre-filled. Next with Auto Detect must therefore
  // find it by probing the remembered ports.
  EXPECT_TRUE(panel->m_network->GetValue().empty());
  EXPECT_EQ(panel->m_choice->GetSelection(), 0);
  Click(m_dialog->GetNextButton());
  ASSERT_TRUE(ReachesStep(4));
  EXPECT_EQ(m_dialog->m_setup.m_portName, url);
  // No local ports exist in this test, so the remembered address is the only port tried.
  EXPECT_TRUE(log.Contains("ports to try (1): " + url));

  // Resetting the store before removing the file keeps later tests from using a deleted path.
  SetNetworkPortStoreForTesting(wxString());
  wxRemoveFile(store);
}

TEST_F(DetectStepsTest, ChosenPortIsTheOnlyOneProbed) {
  CSimUnit& first = ports.AddUnit("COM1");
  ports.AddUnit("COM2");
  m_dialog->GoToStep(kComPortStep);
  // Index 0 is Auto Detect, so index 2 is COM2 after COM1.
  PortPanel()->m_choice->SetSelection(2);
  LogCapture log;

  Click(m_dialog->GetNextButton());
  ASSERT_TRUE(ReachesStep(4));
  EXPECT_EQ(m_dialog->m_setup.m_portName, ports.Path("COM2"));
  EXPECT_TRUE(log.Contains(ports.Path("COM2") + " selected"));
  // The first unit got no byte at all, which shows COM1 was never opened or written.
  EXPECT_EQ(first.Transcript().ReceivedByteCount(), 0u);
}

TEST_F(DetectStepsTest, NothingFoundLeadsBackToThePortStep) {
  // The capture starts before the port step, so the not-found log line of this run is caught.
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
  // No port at all: said first, above the usual advice.
  EXPECT_TRUE(heading.StartsWith("No serial ports were found on this computer.")) << heading;
  EXPECT_TRUE(heading.Contains("No Q82A/Q86 was found."));
  EXPECT_TRUE(heading.Contains("the COM port selection.  Using the power switch"));
  EXPECT_TRUE(m_dialog->GetPreviousButton()->IsEnabled());
  // The not-found step offers only a way back; Next stays disabled.
  EXPECT_FALSE(m_dialog->GetNextButton()->IsEnabled());

  Click(m_dialog->GetPreviousButton());
  EXPECT_EQ(m_dialog->GetStepIndex(), kComPortStep);
}

TEST_F(DetectStepsTest, ForcedPortSkipsThePortStep) {
  ports.AddUnit("COM1");
  // As "-com" leaves them.
  m_dialog->m_setup.m_forcedPort = m_dialog->m_setup.m_portName = ports.Path("COM1");
  LogCapture log;
  // With a forced port, asking for the port step lands directly on detection.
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
  // Detection sends Main.Power=On right before its power-on wait, so this is the moment the
  // full-length wait begins.
  ASSERT_TRUE(PumpUntil([&] { return unit.Text().Value("Main.Power") == "On"; }, 10s));

  // The confirmation dialog is answered Yes without user input, and every message shown is
  // recorded.
  ModalAnswers answers({wxID_YES});
  // Close(false) allows the close to be vetoed, which is what brings up the exit question.
  m_dialog->Close(false);
  // Well within the wizard's own limit, beyond which it would end the program.
  EXPECT_TRUE(PumpUntil([this] { return !m_dialog; }, 1500ms));
  // Exactly one question is expected, even though the worker is busy waiting.
  ASSERT_EQ(answers.GetShown().size(), 1u);
  EXPECT_EQ(answers.GetShown()[0].message, "Are you sure you want to exit?");
}

TEST_F(DetectStepsTest, TheNotFoundPageSaysWhatFailedAndHowToFixIt) {
  const std::string previousLockDir = CPortLockFile::LockDir();
  const std::string lockDir = testing::TempDir() + "detect_steps_locks";
  // A private lock folder keeps the test from touching the system's lock files.
  mkdir(lockDir.c_str(), 0700);
  CPortLockFile::SetLockDirForTesting(lockDir);
  const std::string file = testing::TempDir() + "detect_steps_plain_file";
  // An ordinary text file, used as a port to get the "not a serial device" answer.
  std::ofstream(file) << "root:x:0:0\n";
  ports.AddUnit("COM1");
  const std::string busy = ports.Path("COM1").ToStdString();
  char real[PATH_MAX];
  // The lock file name is built from the device's resolved path, not from the symlink the test
  // gives as the port.
  ASSERT_NE(realpath(busy.c_str(), real), nullptr);
  // pid 1 always runs: its lock file holds the port.
  std::ofstream(lockDir + "/LCK.." + std::string(real + 5).replace(3, 1, "_")) << "         1\n";

  // Each case sends one port straight to detection and checks the first paragraph of the page and
  // the fix it offers.
  const struct {
    wxString port;
    wxString first;  // the page's first paragraph
    wxString fix;
  } cases[] = {
      {"/dev/ttyNOPE", "Could not open /dev/ttyNOPE: no such device.",
       "/dev/ttyNOPE does not exist: the USB serial adapter is unplugged or the port name is "
       "wrong. The serial ports of this computer are: " +
           ports.Path("COM1") + "."},
      {file, "Could not open " + file + ": not a serial device.",
       file + " is not a serial port. Please choose a serial port."},
      {busy, "Could not open " + busy + ": in use by " + ProcessName(1) + " (pid 1).",
       busy + " is in use by the program \"" + ProcessName(1) +
           "\" (process 1). Close that program, then press Previous to try again."},
  };
  for (const auto& c : cases) {
    m_dialog->m_setup.m_portName = c.port;
    // GoToStep(kDetectStep) skips the port step, so each case probes only m_portName.
    m_dialog->GoToStep(kDetectStep);
    ASSERT_TRUE(ReachesStep(kNotFoundStep)) << c.port;
    wxString heading = Simple()->m_heading->GetLabel();
    heading.Replace("\n", " ");  // lines wrapped to the dialog
    // Double spaces between sentences become single, so the expected texts use one space.
    heading.Replace("  ", " ");
    EXPECT_TRUE(heading.StartsWith(c.first)) << heading;
    EXPECT_TRUE(heading.Contains(c.fix)) << heading;
    EXPECT_TRUE(heading.Contains("No Q82A/Q86 was found.")) << heading;
  }
  // The lock folder is reset before removing it, so later detections do not look in a deleted
  // folder.
  CPortLockFile::SetLockDirForTesting(previousLockDir);
  wxFileName::Rmdir(lockDir, wxPATH_RMDIR_RECURSIVE);
  unlink(file.c_str());
}

TEST_F(DetectStepsTest, PreviousAfterABadForcedPortOffersThePortStepWithThatPort) {
  ports.AddUnit("COM1");
  // COM9 was never added, so the path names no device.
  const wxString bad = ports.Path("COM9");
  m_dialog->m_setup.m_forcedPort = m_dialog->m_setup.m_portName = bad;
  m_dialog->GoToStep(kComPortStep);
  ASSERT_TRUE(ReachesStep(kNotFoundStep));

  Click(m_dialog->GetPreviousButton());
  ASSERT_EQ(m_dialog->GetStepIndex(), kComPortStep);
  ComPortPanel* panel = PortPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->GetPortName(), bad);
  // The bad port is shown selected in the list, so the user sees what failed.
  EXPECT_EQ(panel->m_choice->GetStringSelection(), bad);
  // Clearing the forced port keeps the next Next from skipping the port step again.
  EXPECT_TRUE(m_dialog->m_setup.m_forcedPort.empty());

  // The user picks the port the unit is on.
  panel->m_choice->SetSelection(1);
  Click(m_dialog->GetNextButton());
  ASSERT_TRUE(ReachesStep(4));
  EXPECT_EQ(m_dialog->m_setup.m_portName, ports.Path("COM1"));
}

TEST_F(DetectStepsTest, ThePortListFollowsThePortsThatAppear) {
  m_dialog->GoToStep(kComPortStep);
  ComPortPanel* panel = PortPanel();
  ASSERT_NE(panel, nullptr);
  // With no ports, the note is shown and the list holds only Auto Detect.
  EXPECT_TRUE(panel->m_noPorts->IsShown());
  EXPECT_EQ(panel->m_noPorts->GetLabel(), "No serial ports were found on this computer");
  EXPECT_EQ(panel->m_choice->GetCount(), 1u);

  // An adapter plugged in while the step is shown.
  ports.AddUnit("COM1");
  // The list refreshes while the step is shown; no navigation is needed.
  ASSERT_TRUE(PumpUntil([&] { return panel->m_choice->GetCount() == 2; }));
  EXPECT_EQ(panel->m_choice->GetString(1), ports.Path("COM1"));
  EXPECT_FALSE(panel->m_noPorts->IsShown());
  // The refresh leaves the selection on Auto Detect.
  EXPECT_EQ(panel->m_choice->GetSelection(), 0);
}

// Counts the hidden shortcuts that reach the application's event filter, as the loader's
// own filter would see them.
class ShortcutRecorder : public wxEventFilter {
 public:
  ShortcutRecorder() { wxEvtHandler::AddFilter(this); }
  ~ShortcutRecorder() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    // Any event ShortcutFor maps to a shortcut counts once; the event always continues to other
    // handlers.
    if (ShortcutFor(event) != Shortcut::None) ++seen;
    return Event_Skip;
  }
  int seen = 0;
};

// Some control of the application can take key presses.
bool HasKeyboardFocus() {
  wxWindow* focus = wxWindow::FindFocus();
  // A focused but disabled window does not count, as with a disabled Next button left holding
  // focus.
  return focus != nullptr && focus->IsEnabled();
}

// Presses Ctrl+Shift+key on the X server, as a user would.
void PressShortcut(int key) {
  // The simulator sends real key events through the windowing system, so they reach the
  // application's filter as a user's keys would.
  wxUIActionSimulator keyboard;
  keyboard.Char(key, wxMOD_CONTROL | wxMOD_SHIFT);
}

TEST_F(DetectStepsTest, ShortcutsWorkOnTheDetectionAndNotFoundSteps) {
  ShortcutRecorder shortcuts;
  // Simulated keys go to the active window, so the dialog is raised and the test waits until it is
  // active.
  m_dialog->Raise();
  m_dialog->GoToStep(kComPortStep);
  ASSERT_TRUE(PumpUntil([&] { return m_dialog->IsActive(); }));
  // Focus on the list gives the first key press a receiver on the port step.
  PortPanel()->m_choice->SetFocus();
  PressShortcut('L');
  ASSERT_TRUE(PumpUntil([&] { return shortcuts.seen == 1; })) << "not even on the port step";

  // The focused control goes with the port step, and Next is disabled under it.
  Click(m_dialog->GetNextButton());
  ASSERT_EQ(m_dialog->GetStepIndex(), kDetectStep);
  // Waits until focus has moved to an enabled control before pressing, or the key could be lost.
  EXPECT_TRUE(PumpUntil(HasKeyboardFocus));
  PressShortcut('V');
  EXPECT_TRUE(PumpUntil([&] { return shortcuts.seen == 2; })) << "detection step";

  // The not-found step is reached only once detection has given up.
  ASSERT_TRUE(ReachesStep(kNotFoundStep));
  EXPECT_TRUE(PumpUntil(HasKeyboardFocus));
  PressShortcut('L');
  EXPECT_TRUE(PumpUntil([&] { return shortcuts.seen == 3; })) << "not-found step";
}

}  // namespace
