// The wizard's typical run on Windows, under Wine against the simulated unit on a COM port:
// started on the unit's port, the technician presses Next through the welcome, detection,
// hardware and component pages, keeps only the front-panel LCD ticked (older in the unit
// than in the loader), and the summary reports it loaded.
#include <gtest/gtest.h>
#include <wx/checkbox.h>

#include <cstdlib>

#include "run/Failure.h"
#include "support/GuiWait.h"
#include "tests/programmers/WizardRun.h"

namespace {

using programmertest::WizardRun;

TEST(TypicalRun, FromTheWelcomePageToTheSummary) {
  const char* port = std::getenv("LOADER_TEST_PORT");
  ASSERT_NE(port, nullptr) << "runs under tests/windows/WineTest.sh, which names the port";
  testsupport::ModalAnswers questions;  // none is expected; one would fail the run, not hang it
  WizardRun wizard;
  std::vector<wxChar*> argv;
  wxString args[] = {"loader", "-com", port};
  for (wxString& arg : args) argv.push_back(const_cast<wxChar*>(arg.wc_str()));
  ASSERT_TRUE(wizard.Setup().ParseCommandLine(int(argv.size()), argv.data()));
  wizard.Dialog().GoToStep(kWelcomeStep);

  ASSERT_TRUE(wizard.WaitForStep(kWelcomeStep));
  wizard.PressNext();
  // The port is given, so detection runs at once and the hardware page follows.
  ASSERT_TRUE(wizard.WaitForStep(kSelectHardwareStep, std::chrono::seconds(120)));
  EXPECT_EQ(wizard.Setup().m_unit.m_model, "Q86");
  wizard.PressNext();
  ASSERT_TRUE(wizard.WaitForStep(kSelectUpgradeStep));
  auto* lcd = dynamic_cast<wxCheckBox*>(wxWindow::FindWindowByName("ID_LCD_LOAD", &wizard.Dialog()));
  ASSERT_NE(lcd, nullptr);
  EXPECT_TRUE(lcd->GetValue());
  for (const char* name : {"ID_MAIN_LOAD", "ID_DSP_LOAD", "ID_VIDEO_LOAD_1", "ID_VIDEO_LOAD_2",
                           "ID_LUMORA_LOAD", "ID_UART_LOAD"}) {
    auto* box = dynamic_cast<wxCheckBox*>(wxWindow::FindWindowByName(name, &wizard.Dialog()));
    ASSERT_NE(box, nullptr) << name;
    box->SetValue(false);
  }
  ASSERT_TRUE(wizard.NextToSummary(std::chrono::seconds(300)));
  EXPECT_EQ(wizard.Result(COMPONENT_LCD), kResultOk);
  for (int other : {COMPONENT_MAIN, COMPONENT_DSP, COMPONENT_VIDEO1}) {
    EXPECT_TRUE(wizard.Result(other).empty()) << other;
  }
  EXPECT_TRUE(questions.GetShown().empty()) << questions.GetShown()[0].message;
}

}  // namespace
