// The Lumora step in the wizard against a simulated unit with its card: Start, the card's
// walk to success and the summary; Cancel, the retry question and the summary's error.
#include <gtest/gtest.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "app/UpgradeDialog.h"
#include "programmers/LumoraPanel.h"
#include "sim/SimLumoraCard.h"
#include "sim/SimUnit.h"
#include "support/GuiWait.h"
#include "tests/programmers/WizardRun.h"
#include "wizard/UpgradeStep.h"

namespace {

using namespace std::chrono_literals;
using testsupport::Click;
using testsupport::ModalAnswers;
using testsupport::PumpUntil;

constexpr int kLumoraStep = 14;
constexpr auto kCardBound = 20s;

// Counts the worker's requests to enable a control, as the dialog handles them.
class EnableRecorder : public wxEventFilter {
 public:
  EnableRecorder() { wxEvtHandler::AddFilter(this); }
  ~EnableRecorder() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == EVT_ENABLE_CONTROL) ++enables;
    return Event_Skip;
  }
  int enables = 0;
};

std::vector<wxString> Texts(wxWindow* panel) {
  std::vector<wxString> texts;
  for (wxWindow* child : panel->GetChildren()) {
    if (auto* text = dynamic_cast<wxStaticText*>(child)) texts.push_back(text->GetLabel());
  }
  return texts;
}

class LumoraStepTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(unit.IsOk()) << unit.Error();
    unit.AddModule(CSimModule::kLumora, card);
    CUpgradeSetup& setup = wizard.Setup();
    setup.m_portName = unit.SlavePath();
    setup.m_port = std::make_unique<CComPort>();
    ASSERT_TRUE(setup.m_port->Open(setup.m_portName, CSimModulePiece::kBaud));
    setup.m_unit.m_model = "Q86";
    setup.m_load[COMPONENT_LUMORA] = true;
    wizard.Dialog().Show();
  }

  // Enters the step and waits until its worker has armed the button; then it is pressed.
  LumoraPanel* EnterAndStart() {
    EnableRecorder recorder;
    wizard.Dialog().GoToStep(kLumoraStep);
    auto* panel = dynamic_cast<LumoraPanel*>(wizard.Dialog().GetContent());
    if (panel == nullptr) return nullptr;
    EXPECT_TRUE(PumpUntil([&] { return recorder.enables >= 1; }));
    EXPECT_TRUE(panel->m_text->GetLabel().StartsWith("To perform a Lumora/OSD upgrade"));
    EXPECT_EQ(panel->m_startButton->GetLabel(), "Start");
    EXPECT_TRUE(panel->m_startButton->IsEnabled());
    Click(panel->m_startButton);
    EXPECT_FALSE(panel->m_startButton->IsEnabled());
    return panel;
  }

  CSimUnit unit;
  std::shared_ptr<CSimLumoraCard> card = std::make_shared<CSimLumoraCard>("Q86");
  programmertest::WizardRun wizard;  // after the unit: the wizard goes first
};

TEST_F(LumoraStepTest, CardUpgradesThroughTheWizard) {
  card->SetScript(CSimLumoraCard::UsbFound(3));
  wxWeakRef<LumoraPanel> panel = EnterAndStart();
  ASSERT_TRUE(panel);
  // Watched while the panel is up: Cancel offered, and the gauge at its end.
  bool cancelOffered = false;
  int gauge = -1;
  wxString text;
  ASSERT_TRUE(PumpUntil(
      [&] {
        if (panel) {
          cancelOffered |=
              panel->m_startButton->GetLabel() == "Cancel" && panel->m_startButton->IsEnabled();
          gauge = panel->m_gauge->GetValue();
          text = panel->m_text->GetLabel();
        }
        return wizard.Dialog().GetStepIndex() == kFinishedStep;
      },
      kCardBound))
      << card->Failure();
  EXPECT_TRUE(cancelOffered);
  EXPECT_EQ(gauge, 100);
  EXPECT_TRUE(text.EndsWith("Upgrade started.\n\nStep 3 of 3 (100%)")) << text;
  EXPECT_EQ(wizard.Setup().m_result[COMPONENT_LUMORA], "Program OK");
  const std::vector<wxString> summary = Texts(wizard.Dialog().GetContent());
  EXPECT_NE(std::find(summary.begin(), summary.end(), "Lumora/OSD"), summary.end());
  EXPECT_NE(std::find(summary.begin(), summary.end(), "Program OK"), summary.end());
}

TEST_F(LumoraStepTest, CancelAsksToRetryAndSkipEndsWithAnError) {
  ModalAnswers answers({wxID_NO});
  card->SetScript(CSimLumoraCard::UsbFound(50));
  wxWeakRef<LumoraPanel> panel = EnterAndStart();
  ASSERT_TRUE(panel);
  ASSERT_TRUE(PumpUntil(
      [&] {
        return panel && panel->m_startButton->GetLabel() == "Cancel" &&
               panel->m_startButton->IsEnabled() && panel->m_text->GetLabel().Contains("Step 1 of");
      },
      kCardBound))
      << card->Failure();
  Click(panel->m_startButton);
  ASSERT_TRUE(
      PumpUntil([&] { return wizard.Dialog().GetStepIndex() == kFinishedStep; }, kCardBound));
  ASSERT_EQ(answers.GetShown().size(), 1u);
  EXPECT_EQ(answers.GetShown()[0].caption, "Firmware Load Error - Retry?");
  EXPECT_EQ(wizard.Setup().m_result[COMPONENT_LUMORA], "Error");
  // The card was left in the middle of its work.
  EXPECT_EQ(card->GetState(), CSimModulePiece::State::kRunning);
}

}  // namespace
