// Walking rules of the wizard over patterns of enabled steps, and the exit question.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ParamName.h"
#include "wizard/StepSequence.h"

namespace {

// One walk from current toward target, with the enabled pattern deciding what each step reports.
// The expected index is -1 when no step was found. tried is compared in full, so repeats such as a
// second try at 0 are checked too.
struct WalkCase {
  const char* name;
  std::string enabled;  // one character per index: '1' enabled, anything else disabled
  int current;
  int target;
  int expected;
  std::vector<int> tried;  // indexes offered to the step factory, in order
};

// Builds a kStepCount-long pattern with every step enabled except the given indexes. For example,
// AllBut({4, 5}) gives "111100111111111111".
std::string AllBut(std::initializer_list<int> disabled) {
  std::string pattern(kStepCount, '1');
  for (int i : disabled) pattern[i] = '0';
  return pattern;
}

const std::string kAll(kStepCount, '1');

class WalkTest : public testing::TestWithParam<WalkCase> {};

TEST_P(WalkTest, LandsOnTheRightStep) {
  const WalkCase& c = GetParam();
  std::vector<int> tried;
  // The lambda stands in for the step factory: WalkSteps calls it once per index it considers, and
  // a true return ends the walk on that index.
  const int landed = WalkSteps(c.current, c.target, [&](int index) {
    tried.push_back(index);
    return c.enabled[index] == '1';
  });
  EXPECT_EQ(landed, c.expected);
  EXPECT_EQ(tried, c.tried);
}

// A target below current walks downward and, on passing 0, turns round and walks upward from 0,
// which is why 0 appears twice in tried. Any other target, current itself included, walks upward
// and gives -1 past index 17. STEP_NEXT and STEP_PREVIOUS start one step away from current, and
// STEP_NEXT from 17 tries nothing.
INSTANTIATE_TEST_SUITE_P(
    Patterns, WalkTest,
    testing::Values(
        WalkCase{"FirstStep", kAll, -1, 0, 0, {0}},
        WalkCase{"WelcomeDisabledWalksOn", AllBut({0}), -1, 0, 1, {0, 1}},
        WalkCase{"NextSkipsDisabled", AllBut({4, 5}), 3, STEP_NEXT, 6, {4, 5, 6}},
        WalkCase{"NextEndsAtSummary",
                 AllBut({4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}),
                 3,
                 STEP_NEXT,
                 17,
                 {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
        WalkCase{"PreviousSkipsDisabled", AllBut({4}), 5, STEP_PREVIOUS, 3, {4, 3}},
        WalkCase{"SummaryBackToWelcome", kAll, 17, 0, 0, {0}},
        WalkCase{"BackwardWalkReversesAtZero", AllBut({0}), 17, 0, 1, {0, 0, 1}},
        WalkCase{"PortStepFromNotFound", kAll, 3, 1, 1, {1}},
        WalkCase{"ForcedPortFallsBackToWelcome", AllBut({1}), 3, 1, 0, {1, 0}},
        WalkCase{"ForcedPortAutoComesBackToDetect", AllBut({0, 1}), 4, 1, 2, {1, 0, 0, 1, 2}},
        WalkCase{"SameIndexIsFreshVisit", kAll, 5, 5, 5, {5}},
        WalkCase{"SameIndexDisabledWalksForward", AllBut({5}), 5, 5, 6, {5, 6}},
        WalkCase{"AbsoluteForward", AllBut({10}), 3, 10, 11, {10, 11}},
        WalkCase{"AbsoluteBackward", AllBut({3}), 10, 3, 2, {3, 2}},
        WalkCase{"NothingEnabled",
                 std::string(kStepCount, '0'),
                 -1,
                 0,
                 -1,
                 {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
        WalkCase{"NextFromSummaryFindsNothing", kAll, 17, STEP_NEXT, -1, {}}),
    testsupport::ParamName());

TEST(StepTargets, ValidSet) {
  // The 18 step indexes, next (19) and previous (20); 18 is no target.
  for (const int t : {0, 1, 7, 16, 17, 19, 20}) EXPECT_TRUE(IsValidStepTarget(t)) << t;
  for (const int t : {-2, -1, 18, 21, 22}) EXPECT_FALSE(IsValidStepTarget(t)) << t;
}

// Index 7 is checked along with both ends; it is also the first index whose exit question carries
// the firmware-loading warning.
TEST(StepClassNames, SequenceEnds) {
  EXPECT_STREQ(StepClassNames[0], wxT("CWelcomeStep"));
  EXPECT_STREQ(StepClassNames[7], wxT("CUpgradeMCUStep"));
  EXPECT_STREQ(StepClassNames[17], wxT("CFinishedStep"));
}

// Empty text means the dialog closes without asking, as ExitQuestionPerStepRange shows for 0, 1
// and 17. Indexes 2 to 6 get the plain question, and 7 to 16 add the warning.
TEST(ExitQuestion, ByIndexRange) {
  const wxString plain = "Are you sure you want to exit?";
  const wxString warned =
      plain + "\n\nExiting during the firmware loading process could leave your unit inoperable.";
  const struct {
    int index;
    wxString expected;
  } cases[] = {{-1, ""},   {0, ""},     {1, ""},      {2, plain},
               {6, plain}, {7, warned}, {16, warned}, {17, ""}};
  for (const auto& c : cases) EXPECT_EQ(ExitQuestion(c.index), c.expected) << c.index;
}

}  // namespace
