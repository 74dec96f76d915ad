// The display controller, LW82 and LW82R steps as the wizard creates them: which of them
// take part for a load flag and video module, and the status line they start with.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/stattext.h>

#include <memory>

#include "planning/UpgradeSetup.h"
#include "wizard/SimplePanel.h"
#include "support/GuiWait.h"
#include "wizard/UpgradeStep.h"

namespace {

// Builds a step from its registered class name through wxWidgets' dynamic class lookup. The
// unique_ptr owns the step. If the name is unknown or does not name a CUpgradeStep, the result is
// null and no setup is attached.
std::unique_ptr<CUpgradeStep> Create(const wxChar* className, CUpgradeSetup& setup) {
  std::unique_ptr<CUpgradeStep> step(dynamic_cast<CUpgradeStep*>(wxCreateDynamicObject(className)));
  if (step) step->m_setup = &setup;
  return step;
}

// The LCD step follows only the LCD load flag. The LW82 and LW82R steps need the first video
// component and split by module: ZP21 goes to LW82, ZP23 and HV9 go to LW82R, and ZP25 and ZP41 go
// to neither.
TEST(FlashStepsTest, TakePartByLoadFlagAndVideoModule) {
  const struct {
    int component;
    int video;
    bool lcd, lw82, lw82r;
  } cases[] = {
      {COMPONENT_LCD, VIDEO_ZP21, true, false, false},
      {COMPONENT_VIDEO1, VIDEO_ZP21, false, true, false},
      {COMPONENT_VIDEO1, VIDEO_ZP23, false, false, true},
      {COMPONENT_VIDEO1, VIDEO_HV9, false, false, true},
      {COMPONENT_VIDEO1, VIDEO_ZP25, false, false, false},
      {COMPONENT_VIDEO1, VIDEO_ZP41, false, false, false},
      {COMPONENT_VIDEO2, VIDEO_ZP21, false, false, false},
      {COMPONENT_MAIN, VIDEO_HV9, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.component << "/" << c.video);
    // A fresh setup for each row, so that no load flag is carried over from an earlier row.
    CUpgradeSetup setup;
    setup.m_load[c.component] = true;
    setup.m_selected.m_choice[CHOICE_VIDEO] = c.video;
    EXPECT_EQ(Create(wxT("CUpgradeLCDQ86Step"), setup)->IsEnabled(), c.lcd);
    EXPECT_EQ(Create(wxT("CUpgradeLW82Step"), setup)->IsEnabled(), c.lw82);
    EXPECT_EQ(Create(wxT("CUpgradeLW82RStep"), setup)->IsEnabled(), c.lw82r);
  }
}

TEST(FlashStepsTest, ShowTheirLoadingText) {
  // The frame parents each step's panel; each panel is destroyed inside the loop, and the frame
  // after it.
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "steps");
  CUpgradeSetup setup;
  const struct {
    const wxChar* step;
    const char* text;
  } cases[] = {
      {wxT("CUpgradeLCDQ86Step"), "Loading LCD Firmware..."},
      {wxT("CUpgradeLW82Step"), "Loading Video Firmware..."},
      {wxT("CUpgradeLW82RStep"), "Loading Video Firmware..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    std::unique_ptr<CUpgradeStep> step = Create(c.step, setup);
    ASSERT_TRUE(step);
    // Each of these steps must create a SimplePanel whose m_label shows the status line.
    auto* panel = dynamic_cast<SimplePanel*>(step->CreatePanel(frame));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->m_label->GetLabel(), c.text);
    EXPECT_TRUE(panel->m_label->IsShown());
    panel->Destroy();
  }
  frame->Destroy();
  // Pumping events lets the frame's deferred destruction finish before the test ends.
  testsupport::PumpEvents();
}

}  // namespace
