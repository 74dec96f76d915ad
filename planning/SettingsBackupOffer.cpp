// The offer of settings left on disk by an interrupted main firmware load.
#include "planning/SettingsBackupOffer.h"

#include <wx/defs.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <vector>

#include "planning/UpgradeSetup.h"
#include "settings/SettingsBackup.h"
#include "wizard/StepHost.h"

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

wxString RestoreQuestion(const std::vector<wxString>& files, const OfferedBackup& offered) {
  const wxString& path = files[offered.index];
  const bool newest = offered.index + 1 == files.size();
  wxString question;
  if (newest) {
    question = wxGetTranslation(
        "The user settings of this <MODEL> were saved before an earlier main firmware load, "
        "but were not restored to the unit:\n\n<FILE>");
  } else {
    // Its first line alone is what the console shows when nobody is there to answer, so it
    // says that the copy offered is not the newest.
    question = wxGetTranslation(
        "The user settings of this <MODEL> were saved before an earlier main firmware load, "
        "but were not restored to the unit; the newest copy is damaged, an older one is "
        "intact.\n\nDamaged, kept as it is:\n<DAMAGED>\n<PROBLEM>\n\nIntact, older: settings "
        "changed after it was saved go back to what they were then:\n<FILE>");
    question.Replace("<DAMAGED>", files.back());
    question.Replace("<PROBLEM>", offered.newestProblem);
  }
  question.Replace("<FILE>", path);
  const size_t older = offered.index;
  if (older > 0) {
    question << "\n\n"
             << wxString::Format(wxPLURAL("%zu older copy is kept in the same folder.",
                                          "%zu older copies are kept in the same folder.", older),
                                 older);
  }
  question << "\n\n"
           << (newest ? wxGetTranslation("Restore them now?")
                      : wxGetTranslation("Restore the older copy now?"));
  return question;
}

}  // namespace

void OfferSettingsBackup(CUpgradeSetup& setup, CStepHost& host) {
  if (setup.m_detectMode != DETECT_NORMAL || setup.m_serialNumber.empty() || !setup.m_port) return;
  const CSettingsBackup backup(setup.m_unit.m_model, setup.m_serialNumber);
  const std::vector<wxString> files = backup.List();
  if (files.empty()) return;
  wxLogMessage("found saved user settings in %s (%zu older)", files.back(), files.size() - 1);
  const OfferedBackup offered = NewestIntact(backup, files);

  if (offered.index == files.size()) {
    wxString message = wxGetTranslation(
        "User settings of this <MODEL> were saved before an earlier main firmware load, but the "
        "file is damaged and cannot be restored:\n\n<FILE>\n<PROBLEM>\n\nThe file is kept as "
        "it is.");
    message.Replace("<FILE>", files.back());
    message.Replace("<PROBLEM>", offered.newestProblem);
    host.Ask(setup.ExpandModel(message), wxGetTranslation("Restore User Settings"),
             wxOK | wxICON_WARNING);
    return;
  }

  const wxString& path = files[offered.index];
  if (offered.index + 1 != files.size()) {
    wxLogMessage("newest intact saved user settings are in %s", path);
  }
  const int answer =
      host.Ask(setup.ExpandModel(RestoreQuestion(files, offered)),
               wxGetTranslation("Restore User Settings"), wxYES_NO | wxICON_QUESTION);
  if (answer != wxYES) {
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
