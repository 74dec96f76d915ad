// The summary step: the four bodies read back from the panel's texts, its buttons, Previous
// in automatic mode, and the self-close of a program-from-file run with "-fast".
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/UpgradeDialog.h"
#include "planning/FinishedStep.h"
#include "planning/UpgradeSetup.h"
#include "settings/SettingsBackup.h"
#include "support/GuiWait.h"
#include "support/LogCapture.h"

namespace {

using testsupport::LogCapture;
using testsupport::ModalAnswers;
using testsupport::PumpUntil;

// The line that closes every summary body; each expected text list below ends with it, even when a
// body reports a failure or no modules.
const wxString kClosing = "Press Previous to restart or Exit to close the program.";

// Collects the labels of the panel's static texts in child order and skips every other kind of
// child, so comparing the result with a vector checks both the wording and the order a user reads.
std::vector<wxString> Texts(wxWindow* panel) {
  std::vector<wxString> texts;
  for (wxWindow* child : panel->GetChildren()) {
    // An empty label shows nothing: only what a user can read counts.
    auto* text = dynamic_cast<wxStaticText*>(child);
    if (text != nullptr && !text->GetLabel().empty()) texts.push_back(text->GetLabel());
  }
  return texts;
}

// Builds the step by class name through the wxWidgets runtime class registry; wxDynamicCast gives
// null if that name is not registered or is not a CFinishedStep, so callers assert the pointer
// before use.
std::unique_ptr<CFinishedStep> MakeStep(CUpgradeSetup& setup) {
  std::unique_ptr<CFinishedStep> step(
      wxDynamicCast(wxCreateDynamicObject("CFinishedStep"), CFinishedStep));
  // The step only points at the setup and does not own it, so each caller's setup must outlive the
  // step.
  if (step) step->m_setup = &setup;
  return step;
}

TEST(FinishedStep, Bodies) {
  struct Case {
    const char* name;
    std::function<void(CUpgradeSetup&)> prepare;
    std::vector<wxString> texts;
  };
  // Each case starts from a default setup, changes only the fields it needs, and lists the exact
  // visible texts in order.
  const Case cases[] = {
      {"nothing selected", [](CUpgradeSetup&) {}, {"No modules were selected to load.", kClosing}},
      {"recovered from the boot loader",
       [](CUpgradeSetup& s) {
         s.m_detectMode = DETECT_BOOT_LOADER;
         s.m_mainProgrammed = true;
         // DSP is selected but has no result; the expected text is the recovery message alone,
         // with no results table.
         s.m_load[COMPONENT_MAIN] = s.m_load[COMPONENT_DSP] = true;
         s.m_result[COMPONENT_MAIN] = "Program OK";
       },
       {"Main firmware recovered successfully.  Please restart the process to load firmware "
        "for the other modules.",
        kClosing}},
      {"recovery firmware, main not programmed",
       [](CUpgradeSetup& s) {
         s.m_detectMode = DETECT_RECOVERY;
         s.m_load[COMPONENT_MAIN] = true;
         s.m_result[COMPONENT_MAIN] = "Error";
       },
       {"A problem was encountered while attempting to recover the unit.", kClosing}},
      {"two selected, one result",
       [](CUpgradeSetup& s) {
         s.m_load[COMPONENT_MAIN] = s.m_load[COMPONENT_DSP] = true;
         s.m_result[COMPONENT_MAIN] = "Program OK";
       },
       {"Summary of results:", "Module", "Result", "Main", "Program OK", kClosing}},
      {"every kind in component order",
       [](CUpgradeSetup& s) {
         // With a ZP41 video board, the two video components are named "Video MCU" and "Video
         // VXP"; the ZP61 case below shows a single "Video" row instead.
         s.m_selected.m_choice[CHOICE_VIDEO] = VIDEO_ZP41;
         const wxString results[] = {"Program OK", "Erase Error", "Checksum Error", "Program Error",
                                     "Error",      "Program OK",  "Program OK"};
         // The loop fills the components from the last one back to the first, so matching rows in
         // index order shows the table follows component order and not the order results were set.
         for (int kind = COMPONENT_COUNT - 1; kind >= 0; --kind) {
           s.m_load[kind] = true;
           s.m_result[kind] = results[kind];
         }
       },
       {"Summary of results:", "Module", "Result", "Main", "Program OK", "LCD", "Erase Error",
        "DSP", "Checksum Error", "Video MCU", "Program Error", "Video VXP", "Error", "Lumora/OSD",
        "Program OK", "UART", "Program OK", kClosing}},
      {"video board other than ZP41",
       [](CUpgradeSetup& s) {
         s.m_selected.m_choice[CHOICE_VIDEO] = VIDEO_ZP61;
         s.m_load[COMPONENT_VIDEO1] = true;
         s.m_result[COMPONENT_VIDEO1] = "Program OK";
       },
       {"Summary of results:", "Module", "Result", "Video", "Program OK", kClosing}},
      {"settings the unit did not confirm, kept in a file",
       [](CUpgradeSetup& s) {
         s.m_load[COMPONENT_MAIN] = true;
         s.m_result[COMPONENT_MAIN] = "Program OK";
         // Twelve gives the plural wording; the next case sets one and expects "1 setting was".
         s.m_settingsNotRestored = 12;
         s.m_settingsBackupPath = "/home/u/settings.txt";
       },
       {"Summary of results:", "Module", "Result", "Main", "Program OK",
        "12 settings were not restored; they are kept in /home/u/settings.txt", kClosing}},
      {"a setting not confirmed and no file",
       [](CUpgradeSetup& s) {
         s.m_load[COMPONENT_MAIN] = true;
         s.m_result[COMPONENT_MAIN] = "Program OK";
         s.m_settingsNotRestored = 1;
       },
       {"Summary of results:", "Module", "Result", "Main", "Program OK",
        "1 setting was not restored; no copy of it was kept.", kClosing}},
      {"nothing selected, an offered backup not all restored",
       [](CUpgradeSetup& s) {
         // No module is loaded, yet the settings line still follows the no-modules sentence.
         s.m_settingsNotRestored = 2;
         s.m_settingsBackupPath = "/home/u/settings.txt";
       },
       {"No modules were selected to load.",
        "2 settings were not restored; they are kept in /home/u/settings.txt", kClosing}},
      {"main firmware a hardware change made the run load, and it failed",
       [](CUpgradeSetup& s) {
         // m_load stays false here, yet the expected table has a Main row built from the result
         // alone.
         s.m_redetect = true;
         s.m_result[COMPONENT_MAIN] = "Error";
       },
       {"Summary of results:", "Module", "Result", "Main", "Error", kClosing}},
  };

  // The frame only hosts each case's panel, and each panel is destroyed at the end of its case.
  wxFrame frame(nullptr, wxID_ANY, "host");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CUpgradeSetup setup;
    c.prepare(setup);
    auto step = MakeStep(setup);
    ASSERT_TRUE(step);
    EXPECT_TRUE(step->IsEnabled());
    // Capture starts just before CreatePanel, so the only lines checked are the ones written while
    // the panel is built.
    testsupport::LogCapture log;
    wxWindow* panel = step->CreatePanel(&frame);
    // Every result shown is also a log line, in component order; the page writes no record
    // (the run does, as it ends).
    std::vector<wxString> results;
    // Builds the expected log as "result: <name>: <result>" for each component with a non-empty
    // result, in index order; for the two-selected case that is just "result: Main: Program OK".
    for (int kind = 0; kind < COMPONENT_COUNT; ++kind) {
      if (!setup.m_result[kind].empty()) {
        results.push_back("result: " + setup.m_selected.GetComponentName(kind) + ": " +
                          setup.m_result[kind]);
      }
    }
    EXPECT_EQ(log.Lines(), results);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(step->m_panel, panel);
    EXPECT_EQ(panel->GetName(), "panel");
    EXPECT_FALSE(panel->IsShown());  // the dialog shows it
    EXPECT_EQ(Texts(panel), c.texts);
    // Every child is checked, including ones with empty labels: the font is bold exactly for the
    // two column headers.
    for (wxWindow* child : panel->GetChildren()) {
      const wxString label = child->GetLabel();
      EXPECT_EQ(child->GetFont().GetWeight() == wxFONTWEIGHT_BOLD,
                label == "Module" || label == "Result")
          << label;
    }
    panel->Destroy();
  }
}

TEST(FinishedStep, ButtonsAndPrevious) {
  CUpgradeSetup setup;
  auto step = MakeStep(setup);
  ASSERT_TRUE(step);
  // From the summary, the user can only go back, and the previous step is the welcome step.
  EXPECT_TRUE(step->CanGoBack());
  EXPECT_FALSE(step->CanGoForward());
  EXPECT_EQ(step->GetPreviousStep(), kWelcomeStep);
}

// Stands in for the welcome step: disabled in automatic mode.
class CSummaryTestWelcomeStep : public CUpgradeStep {
  wxDECLARE_DYNAMIC_CLASS(CSummaryTestWelcomeStep);

 public:
  // In automatic mode this step reports itself disabled, so the dialog has to pass over it when it
  // looks for the first enabled step.
  bool IsEnabled() override { return !m_setup->m_auto; }
  // The panel is stored in m_panel and also returned.
  wxWindow* CreatePanel(wxWindow* parent) override { return m_panel = new wxPanel(parent); }
};
wxIMPLEMENT_DYNAMIC_CLASS(CSummaryTestWelcomeStep, CUpgradeStep);

// Inherits the plain panel, but it is enabled in every mode, so it becomes the first enabled step
// when welcome is skipped.
class CSummaryTestPortStep : public CSummaryTestWelcomeStep {
  wxDECLARE_DYNAMIC_CLASS(CSummaryTestPortStep);

 public:
  bool IsEnabled() override { return true; }
};
wxIMPLEMENT_DYNAMIC_CLASS(CSummaryTestPortStep, CSummaryTestWelcomeStep);

// Steps 2 to 16 are absent from this sequence and count as disabled.
const std::array<const wxChar*, kStepCount> kSequence = [] {
  std::array<const wxChar*, kStepCount> names;
  // Every slot starts as an unregistered class name, and then only three slots are overwritten
  // with real test steps.
  names.fill(wxT("CNoSuchStep"));
  names[kWelcomeStep] = wxT("CSummaryTestWelcomeStep");
  names[kComPortStep] = wxT("CSummaryTestPortStep");
  names[kFinishedStep] = wxT("CFinishedStep");
  return names;
}();

class FinishedStepDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    // The dialog takes its steps from the kStepCount names in kSequence.
    m_dialog = new upgradeDialog(nullptr, wxID_ANY, kSequence.data());
    m_dialog->Show();
  }
  void TearDown() override {
    // The dialog may already be gone after a self-close; wxWeakRef turns null only once the window
    // is actually deleted, so teardown pumps events until that happens.
    if (m_dialog) m_dialog->Destroy();
    EXPECT_TRUE(PumpUntil([this] { return !m_dialog; }));
  }
  // Handles everything queued so far, the summary's own close request included.
  void HandleQueued() {
    bool reached = false;
    // The marker is queued behind everything already pending, so once it has run, the earlier
    // calls, such as a queued close, have been handled too.
    m_dialog->CallAfter([&reached] { reached = true; });
    ASSERT_TRUE(PumpUntil([&reached] { return reached; }));
  }
  void PressPrevious() {
    // The click carries the button's id and event object and is processed on the button itself, so
    // it reaches the dialog's handler the way a real click would.
    wxCommandEvent click(wxEVT_BUTTON, m_dialog->GetPreviousButton()->GetId());
    click.SetEventObject(m_dialog->GetPreviousButton());
    m_dialog->GetPreviousButton()->ProcessWindowEvent(click);
  }

  wxWeakRef<upgradeDialog> m_dialog;
};

TEST_F(FinishedStepDialogTest, PreviousRestartsAtTheFirstEnabledStep) {
  // Both modes use the same dialog, going back to the summary at the start of each pass.
  for (bool automatic : {false, true}) {
    SCOPED_TRACE(automatic ? "automatic" : "with welcome");
    m_dialog->m_setup.m_auto = automatic;
    m_dialog->GoToStep(kFinishedStep);
    ASSERT_EQ(m_dialog->GetStepIndex(), kFinishedStep);
    EXPECT_TRUE(m_dialog->GetPreviousButton()->IsEnabled());
    EXPECT_FALSE(m_dialog->GetNextButton()->IsEnabled());
    PressPrevious();
    // With welcome disabled in automatic mode, Previous lands on the port step instead.
    EXPECT_EQ(m_dialog->GetStepIndex(), automatic ? kComPortStep : kWelcomeStep);
  }
}

TEST_F(FinishedStepDialogTest, FromFileWithoutFastStays) {
  m_dialog->m_setup.m_fromFile = true;
  m_dialog->m_setup.m_load[COMPONENT_MAIN] = true;
  m_dialog->m_setup.m_result[COMPONENT_MAIN] = "Program OK";
  m_dialog->GoToStep(kFinishedStep);
  // After the queue is drained, the dialog is still alive: a file run without "-fast" does not
  // close itself.
  HandleQueued();
  ASSERT_TRUE(m_dialog);
  EXPECT_EQ(m_dialog->GetStepIndex(), kFinishedStep);
  EXPECT_TRUE(m_dialog->GetContent()->IsShown());
}

TEST_F(FinishedStepDialogTest, FromFileWithFastClosesWithoutAsking) {
  // Records any modal box shown while it is alive; an empty list at the end means no box asked the
  // user anything.
  ModalAnswers answers;
  m_dialog->m_setup.m_fromFile = true;
  m_dialog->m_setup.m_fast = true;
  m_dialog->m_setup.m_load[COMPONENT_MAIN] = true;
  m_dialog->m_setup.m_result[COMPONENT_MAIN] = "Program OK";
  m_dialog->GoToStep(kFinishedStep);
  // The summary is up before the close request is handled.
  ASSERT_TRUE(m_dialog);
  // Checked right after GoToStep, before any pumping, while the close request is still queued.
  EXPECT_EQ(Texts(m_dialog->GetContent()),
            (std::vector<wxString>{"Summary of results:", "Module", "Result", "Main", "Program OK",
                                   kClosing}));
  EXPECT_TRUE(m_dialog->GetContent()->IsShown());
  // The dialog deletes itself and the weak reference clears.
  EXPECT_TRUE(PumpUntil([this] { return !m_dialog; }));
  EXPECT_TRUE(answers.GetShown().empty());
}

// The run writes its report once, when its summary is up. An unattended run waits on no box
// when it cannot: an "-auto" run says so in its summary, a "-fast" file run closes all the
// same; the history has the run either way, with how it ended (the wizard's exit status in
// the record is 0 for a run that programmed, 1 for any other).
TEST_F(FinishedStepDialogTest, AReportThatCannotBeWrittenStopsNoUnattendedRun) {
  const wxString history = CSettingsBackup::Folder() + "/history.jsonl";
  const auto historyLines = [&history] {
    // Counts newline characters, so comparing the count before and after shows exactly one record
    // was appended.
    std::ifstream in(history.fn_str());
    return std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
  };
  const auto lastRecord = [&history] {
    std::ifstream in(history.fn_str());
    std::string line;
    // Keeps the last line that getline returns, which is the newest record.
    for (std::string next; std::getline(in, next);) line = next;
    return nlohmann::json::parse(line);
  };
  // The parent folder does not exist, so opening the report fails with "No such file or
  // directory".
  const wxString report = wxString(testing::TempDir()) + "no-such-folder/run.json";
  const wxString problem =
      "The run report could not be written to " + report + ": No such file or directory.";
  // The "-auto" pass runs first and destroys its dialog, so the "-fast" pass builds a fresh one
  // below.
  for (const bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "-fast" : "-auto");
    // The "-auto" run's main firmware failed.
    const wxString result = fast ? "Program OK" : "Error";
    if (!m_dialog) {
      m_dialog = new upgradeDialog(nullptr, wxID_ANY, kSequence.data());
      m_dialog->Show();
    }
    const auto before = historyLines();
    ModalAnswers answers;
    m_dialog->m_setup.m_reportPath = report;
    // Exactly one of the two unattended modes is set in each pass.
    m_dialog->m_setup.m_auto = !fast;
    m_dialog->m_setup.m_fromFile = true;
    m_dialog->m_setup.m_fast = fast;
    m_dialog->m_setup.m_load[COMPONENT_MAIN] = true;
    m_dialog->m_setup.m_result[COMPONENT_MAIN] = result;
    LogCapture log;
    m_dialog->GoToStep(kFinishedStep);
    ASSERT_TRUE(m_dialog);
    if (fast) {
      EXPECT_TRUE(PumpUntil([this] { return !m_dialog; }));
    } else {
      const std::vector<wxString> expected = {"Summary of results:", "Module", "Result", "Main",
                                              result, problem, kClosing};
      // Waits until the problem line appears between the table and the closing line.
      EXPECT_TRUE(PumpUntil([&] { return Texts(m_dialog->GetContent()) == expected; }));
      // An "-auto" run stays open, so the test closes it here.
      m_dialog->Destroy();
      EXPECT_TRUE(PumpUntil([this] { return !m_dialog; }));
    }
    EXPECT_TRUE(answers.GetShown().empty());
    EXPECT_TRUE(log.Contains("could not write run report " + report + ": No such file or directory"));
    // The failed report still adds one history record.
    EXPECT_EQ(historyLines(), before + 1);
    const nlohmann::json record = lastRecord();
    EXPECT_EQ(record["outcome"], fast ? "programmed" : "failed");
    // For example, the "-fast" pass programmed and records 0, while the failed "-auto" pass
    // records 1.
    EXPECT_EQ(record["exit_status"], fast ? 0 : 1);
  }
}

// "-fast" alone (no file programmed) leaves the summary up.
TEST_F(FinishedStepDialogTest, FastWithoutFileStays) {
  // "-fast" is set without a file run, and the queued events are drained before checking that the
  // dialog remains.
  m_dialog->m_setup.m_fast = true;
  m_dialog->GoToStep(kFinishedStep);
  HandleQueued();
  EXPECT_TRUE(m_dialog);
}

}  // namespace
