// What a run came to, as both faces show it: the wizard's summary page and the console's
// last lines. Which components have a row, the verdict, whether the run succeeded and the
// note on settings left off the unit are decided here once.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <vector>

#include "run/RunOutcome.h"

class CUpgradeSetup;

enum class SummaryVerdict {
  Recovered,        // a unit without working main firmware got it back
  RecoveryFailed,   // it did not
  NothingSelected,  // no component was to be loaded, and none was
  Results,          // one row per component the run loaded or meant to load
};

struct SummaryRow {
  int kind;          // ComponentKind
  wxString name;     // the component's name, untranslated
  wxString result;   // its result text, untranslated; empty when it was never attempted
  wxString failure;  // the log line of its latest failure; empty when it did not fail
};

struct RunSummary {
  SummaryVerdict verdict = SummaryVerdict::NothingSelected;
  // Every component the plan selected or the run attempted, in component order (a main
  // firmware a hardware change made the run load has a result and no selection).
  std::vector<SummaryRow> rows;
  // A module's load failed: its loader may still hold the unit's main controller.
  bool moduleFailed = false;
  // Settings the unit did not confirm, and the file that keeps them (empty: none does).
  size_t settingsNotRestored = 0;
  wxString settingsBackupPath;
  // Every row loaded, the main firmware of a recovery among them, and every setting back:
  // only then does the run end as a success (the console's exit status 0).
  bool success = false;

  // The run's outcome once it reached its summary: Programmed on success, Failed otherwise.
  RunOutcome Outcome() const { return success ? RunOutcome::Programmed : RunOutcome::Failed; }

  // The line above the rows (or in their place), translated.
  wxString VerdictText() const;
  // The "result:" line of each row with a result, in the log.
  void LogResults() const;
};

RunSummary SummarizeRun(const CUpgradeSetup& setup);
