// The wizard's fixed sequence of step classes, step targets, and the walk that turns a
// target into the index of the step to show. Window-free, so the rules test without a display.
#pragma once

#include <wx/string.h>

#include <functional>

#include "run/RunOutcome.h"

constexpr int kStepCount = 18;
// Targets beyond the absolute indexes 0..17 (18 is not used).
constexpr int STEP_NEXT = 19;
constexpr int STEP_PREVIOUS = 20;

// Indexes that steps name as targets and that the exit question depends on.
constexpr int kWelcomeStep = 0;
constexpr int kComPortStep = 1;
constexpr int kDetectStep = 2;
constexpr int kNotFoundStep = 3;
constexpr int kSelectHardwareStep = 4;
constexpr int kSelectUpgradeStep = 6;
// Programmer i of the programmer table is the step kFirstProgrammerStep + i.
constexpr int kFirstProgrammerStep = 7;
constexpr int kLastProgrammerStep = 16;
constexpr int kFinishedStep = 17;

// Run-time class names of the steps; the position is the step's index.
extern const wxChar* const StepClassNames[kStepCount];

bool IsValidStepTarget(int target);

// Walks from the current index (-1 before the first step) towards target and returns the
// index of the first step for which tryStep(index) accepts, or -1 when a forward walk runs
// past the last index without one. Disabled steps are skipped in the walking direction;
// a backward walk that passes index 0 turns round and walks forward from 0.
// target must satisfy IsValidStepTarget.
int WalkSteps(int current, int target, const std::function<bool(int index)>& tryStep);

// The question asked before the wizard closes on the given step, empty when it closes
// without asking (welcome, port choice, summary, or no step).
wxString ExitQuestion(int index);

// The one table from a run's outcomes to the pages that show what follows: detection's
// (none for Stopped: -1) and the programmer walk's.
int PageAfter(DetectOutcome outcome);
int PageAfter(const NextStep& next);
