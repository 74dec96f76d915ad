// The summary both faces show: which components have a row, the verdict and when a run
// counts as a success.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "planning/RunSummary.h"
#include "planning/UpgradeSetup.h"
#include "run/Failure.h"

namespace {

TEST(RunSummary, RowsVerdictAndSuccess) {
  struct Case {
    const char* name;
    std::function<void(CUpgradeSetup&)> prepare;
    SummaryVerdict verdict;
    std::vector<wxString> rows;  // name and result of each row
    bool success;
  };
  const Case cases[] = {
      {"nothing to load", [](CUpgradeSetup&) {}, SummaryVerdict::NothingSelected, {}, true},
      // After a re-detection the main firmware is no longer selected: it keeps its row.
      {"main loaded before a re-detection",
       [](CUpgradeSetup& s) {
         s.m_mainProgrammed = true;
         s.m_result[COMPONENT_MAIN] = kResultOk;
         s.m_load[COMPONENT_LCD] = true;
         s.m_result[COMPONENT_LCD] = kResultOk;
       },
       SummaryVerdict::Results,
       {"Main", kResultOk, "LCD", kResultOk},
       true},
      // A hardware change made the run load it without a selection, and it failed.
      {"unselected main that failed",
       [](CUpgradeSetup& s) {
         s.m_redetect = true;
         s.m_result[COMPONENT_MAIN] = kResultError;
       },
       SummaryVerdict::Results,
       {"Main", kResultError},
       false},
      {"selected and never attempted",
       [](CUpgradeSetup& s) {
         s.m_load[COMPONENT_MAIN] = s.m_load[COMPONENT_DSP] = true;
         s.m_result[COMPONENT_MAIN] = kResultOk;
       },
       SummaryVerdict::Results,
       {"Main", kResultOk, "DSP", ""},
       false},
      {"recovered, a module named besides",
       [](CUpgradeSetup& s) {
         s.m_detectMode = DETECT_BOOT_LOADER;
         s.m_mainProgrammed = true;
         s.m_result[COMPONENT_MAIN] = kResultOk;
       },
       SummaryVerdict::Recovered,
       {"Main", kResultOk},
       true},
      {"recovery failed",
       [](CUpgradeSetup& s) {
         s.m_detectMode = DETECT_RECOVERY;
         s.m_result[COMPONENT_MAIN] = kResultProgramError;
       },
       SummaryVerdict::RecoveryFailed,
       {"Main", kResultProgramError},
       false},
      {"every module loaded, settings left off the unit",
       [](CUpgradeSetup& s) {
         s.m_load[COMPONENT_MAIN] = true;
         s.m_result[COMPONENT_MAIN] = kResultOk;
         s.m_settingsNotRestored = 3;
       },
       SummaryVerdict::Results,
       {"Main", kResultOk},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CUpgradeSetup setup;
    c.prepare(setup);
    const RunSummary summary = SummarizeRun(setup);
    EXPECT_EQ(summary.verdict, c.verdict);
    std::vector<wxString> rows;
    for (const SummaryRow& row : summary.rows) {
      rows.push_back(row.name);
      rows.push_back(row.result);
    }
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(summary.success, c.success);
  }
}

// Only a module's failure may leave its loader holding the unit; its log line goes with it.
TEST(RunSummary, AFailedModuleIsNamedWithItsLogLine) {
  CUpgradeSetup setup;
  setup.m_load[COMPONENT_MAIN] = setup.m_load[COMPONENT_LCD] = true;
  setup.m_result[COMPONENT_MAIN] = kResultOk;
  setup.m_result[COMPONENT_LCD] = kResultChecksumError;
  setup.m_failure[COMPONENT_LCD] = "checksum error";
  const RunSummary summary = SummarizeRun(setup);
  EXPECT_TRUE(summary.moduleFailed);
  ASSERT_EQ(summary.rows.size(), 2u);
  EXPECT_EQ(summary.rows[0].failure, "");
  EXPECT_EQ(summary.rows[1].failure, "checksum error");

  setup.m_result[COMPONENT_LCD] = kResultOk;
  setup.m_result[COMPONENT_MAIN] = kResultProgramError;
  EXPECT_FALSE(SummarizeRun(setup).moduleFailed);
}

}  // namespace
