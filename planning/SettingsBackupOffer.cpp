// The offer of settings left on disk by an interrupted main firmware load.
#include "planning/SettingsBackupOffer.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <vector>

#include "planning/UpgradeSetup.h"
#include "run/RunHost.h"
#include "settings/SettingsBackup.h"

namespace {

// The backup to offer among a unit's files, oldest first.
struct OfferedBackup {
  size_t index;            // of the newest intact file; the file count when none is
  SettingsMap values;      // its settings
  wxString newestProblem;  // what is wrong with the newest file, when it is damaged
};

// The newest is what the unit held before the latest interrupted load. Should it be damaged,
// the newest intact one is the best there is, and is offered as the older copy it is.
OfferedBackup NewestIntact(const CSettingsBackup& backup, const std::vector<wxString>& files) {
  OfferedBackup found{files.size(), {}, {}};
  for (size_t i = files.size(); i-- > 0;) {
    wxString problem;
    if (backup.Load(files[i], found.values, problem)) {
      found.index = i;
      break;
    }
    wxLogMessage("saved user settings in %s are damaged: %s", files[i], problem);
    if (i + 1 == files.size()) found.newestProblem = problem;
  }
  return found;
}

}  // namespace

void OfferSettingsBackup(CUpgradeSetup& setup, CRunHost& host) {
  if (setup.m_detectMode != DETECT_NORMAL || setup.m_serialNumber.empty() || !setup.m_port) return;
  const CSettingsBackup backup(setup.m_unit.m_model, setup.m_serialNumber);
  const std::vector<wxString> files = backup.List();
  if (files.empty()) return;
  wxLogMessage("found saved user settings in %s (%zu older)", files.back(), files.size() - 1);
  const OfferedBackup offered = NewestIntact(backup, files);
  QuestionFacts facts;
  facts.model = setup.ModelName();

  if (offered.index == files.size()) {
    facts.file = files.back();
    facts.problem = offered.newestProblem;
    host.Ask(Question::BackupDamaged, facts);
    return;
  }

  const wxString& path = files[offered.index];
  const bool newest = offered.index + 1 == files.size();
  if (!newest) wxLogMessage("newest intact saved user settings are in %s", path);
  facts.file = path;
  facts.damagedFile = files.back();
  facts.problem = offered.newestProblem;
  facts.older = offered.index;
  const Answer answer =
      host.Ask(newest ? Question::RestoreBackup : Question::RestoreOlderBackup, facts);
  if (answer != Answer::Yes) {
    // The unit still lacks them: the run's summary and outcome say so, and where they are.
    wxLogMessage("saved user settings not restored");
    setup.m_settingsBackupPath = path;
    setup.m_settingsNotRestored = offered.values.size();
    return;
  }
  host.SetLabel(wxGetTranslation("Restoring user settings..."));
  const SettingsRestoreOutcome outcome = CUnitSettings::RestoreValues(
      *setup.m_port, offered.values, [&host](int percent) { host.SetGauge(percent); },
      setup.m_logSettings, [&host] { return host.IsClosing(); });
  if (!outcome.Complete()) {
    setup.m_settingsBackupPath = path;
    setup.m_settingsNotRestored = outcome.unconfirmed;
  } else if (CSettingsBackup::Remove(path)) {
    wxLogMessage("removed %s", path);
  }
}
