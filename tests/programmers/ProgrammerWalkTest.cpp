// The walk of the enabled programmers that both faces follow, and the wizard's pages for it.
#include <gtest/gtest.h>

#include "planning/UpgradeSetup.h"
#include "programmers/ProgrammerSequence.h"
#include "wizard/StepSequence.h"

namespace {

// A Q86 with a ZP41 video module whose plan loads the given components.
void Plan(CUpgradeSetup& setup, std::initializer_list<ComponentKind> load) {
  setup.m_selected.m_choice[CHOICE_VIDEO] = VIDEO_ZP41;
  setup.m_selected.m_choice[CHOICE_DSP] = DSP_BUILT_IN;
  for (const ComponentKind kind : load) setup.m_load[kind] = true;
}

TEST(ProgrammerWalk, WhatFollowsEachOutcome) {
  struct Case {
    const char* name;
    int detectMode;
    bool fromFile, mainProgrammed, recoveredGoesOn;
    int done;
    ProgrammerOutcome outcome;
    RunStep step;
    int programmer;
  };
  const Case cases[] = {
      {"the next enabled one, past disabled ones", DETECT_NORMAL, false, true, false,
       PROGRAMMER_MAIN, ProgrammerOutcome::Next, RunStep::Programmer, PROGRAMMER_VXP1},
      {"skipped counts as done", DETECT_NORMAL, false, false, false, PROGRAMMER_VXP1,
       ProgrammerOutcome::Next, RunStep::Programmer, PROGRAMMER_VXP2},
      {"after the last one", DETECT_NORMAL, false, false, false, PROGRAMMER_VXP2,
       ProgrammerOutcome::Next, RunStep::Summary, -1},
      {"given up", DETECT_NORMAL, false, false, false, PROGRAMMER_MAIN, ProgrammerOutcome::GiveUp,
       RunStep::Summary, -1},
      {"a changed build", DETECT_NORMAL, false, true, false, PROGRAMMER_MAIN,
       ProgrammerOutcome::Redetect, RunStep::Detect, -1},
      {"stopped", DETECT_NORMAL, false, false, true, PROGRAMMER_VXP1, ProgrammerOutcome::Stopped,
       RunStep::Stopped, -1},
      // A unit brought back from its boot loader: the wizard asks for a restart, the console
      // reads it again and goes on; from a file, both end.
      {"recovered, wizard", DETECT_BOOT_LOADER, false, true, false, PROGRAMMER_MAIN,
       ProgrammerOutcome::Next, RunStep::Summary, -1},
      {"recovered, console", DETECT_BOOT_LOADER, false, true, true, PROGRAMMER_MAIN,
       ProgrammerOutcome::Next, RunStep::Detect, -1},
      {"recovered from a file", DETECT_RECOVERY, true, true, true, PROGRAMMER_MAIN,
       ProgrammerOutcome::Next, RunStep::Summary, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CUpgradeSetup setup;
    Plan(setup, {COMPONENT_MAIN, COMPONENT_VIDEO1, COMPONENT_VIDEO2});
    setup.m_detectMode = c.detectMode;
    setup.m_fromFile = c.fromFile;
    setup.m_mainProgrammed = c.mainProgrammed;
    const NextStep next = AfterProgrammer(setup, c.done, c.outcome, c.recoveredGoesOn);
    EXPECT_EQ(next.step, c.step);
    if (c.step == RunStep::Programmer) {
      EXPECT_EQ(next.programmer, c.programmer);
    }
  }
}

TEST(ProgrammerWalk, NothingEnabledLeavesNoProgrammer) {
  CUpgradeSetup setup;
  Plan(setup, {});
  EXPECT_EQ(NextEnabledProgrammer(setup, -1), PROGRAMMER_COUNT);
  Plan(setup, {COMPONENT_LUMORA});
  EXPECT_EQ(NextEnabledProgrammer(setup, -1), PROGRAMMER_LUMORA);
  EXPECT_EQ(NextEnabledProgrammer(setup, PROGRAMMER_LUMORA), PROGRAMMER_COUNT);
}

// The wizard's page for each programmer is the step that runs that programmer's row.
TEST(ProgrammerWalk, TheWizardsPagesFollowTheTable) {
  const wxString steps[PROGRAMMER_COUNT] = {
      "CUpgradeMCUStep",  "CUpgradeLCDQ86Step", "CUpgradeDSPStep",  "CUpgradeDQ34Step",
      "CUpgradeLW82Step", "CUpgradeLW82RStep",  "CUpgradeZP61Step", "CUpgradeLumoraStep",
      "CUpgradeVXP1Step", "CUpgradeVXP2Step"};
  for (int id = 0; id < PROGRAMMER_COUNT; ++id) {
    EXPECT_EQ(StepClassNames[PageAfter(NextStep{RunStep::Programmer, id})], steps[id]) << id;
  }
  EXPECT_EQ(PageAfter(NextStep{RunStep::Detect, -1}), kDetectStep);
  EXPECT_EQ(PageAfter(NextStep{RunStep::Summary, -1}), kFinishedStep);
  EXPECT_EQ(PageAfter(NextStep{RunStep::Stopped, -1}), -1);
}

}  // namespace
