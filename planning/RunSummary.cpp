// The summary of a run.
#include "planning/RunSummary.h"

#include <wx/intl.h>
#include <wx/log.h>

#include "planning/UpgradeSetup.h"
#include "run/Failure.h"

RunSummary SummarizeRun(const CUpgradeSetup& setup) {
  RunSummary summary;
  bool allOk = true;
  for (int kind = 0; kind < COMPONENT_COUNT; ++kind) {
    const wxString& result = setup.m_result[kind];
    const bool mainLoaded = kind == COMPONENT_MAIN && setup.m_mainProgrammed;
    if (!setup.m_load[kind] && result.empty() && !mainLoaded) continue;
    summary.rows.push_back({kind, setup.m_selected.GetComponentName(kind), result,
                            result == kResultOk ? wxString() : setup.m_failure[kind]});
    if (result != kResultOk) allOk = false;
    if (kind != COMPONENT_MAIN && !result.empty() && result != kResultOk) {
      summary.moduleFailed = true;
    }
  }
  if (setup.m_detectMode != DETECT_NORMAL) {
    // Only the main firmware can be loaded into a unit found in its boot loader or recovery
    // firmware; modules named besides it wait for the next run.
    summary.verdict =
        setup.m_mainProgrammed ? SummaryVerdict::Recovered : SummaryVerdict::RecoveryFailed;
    if (!setup.m_mainProgrammed) allOk = false;
  } else {
    summary.verdict =
        summary.rows.empty() ? SummaryVerdict::NothingSelected : SummaryVerdict::Results;
  }
  summary.settingsNotRestored = setup.m_settingsNotRestored;
  summary.settingsBackupPath = setup.m_settingsBackupPath;
  // Whatever was or was not loaded: a run that leaves settings off the unit is no success.
  summary.success = allOk && summary.settingsNotRestored == 0;
  return summary;
}

wxString RunSummary::VerdictText() const {
  switch (verdict) {
    case SummaryVerdict::Recovered:
      return _(
          "Main firmware recovered successfully.  Please restart the process to load "
          "firmware for the other modules.");
    case SummaryVerdict::RecoveryFailed:
      return _("A problem was encountered while attempting to recover the unit.");
    case SummaryVerdict::NothingSelected:
      return _("No modules were selected to load.");
    case SummaryVerdict::Results:
      break;
  }
  return _("Summary of results:");
}

void RunSummary::LogResults() const {
  for (const SummaryRow& row : rows) {
    if (!row.result.empty()) wxLogMessage("result: %s: %s", row.name, row.result);
  }
}
