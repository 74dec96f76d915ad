// The offer of settings left on disk by an interrupted main firmware load.
#include "planning/SettingsBackupOffer.h"

#include <wx/defs.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <vector>

#include "planning/UpgradeSetup.h"
#include "wizard/StepHost.h"
#include "settings/SettingsBackup.h"

void OfferSettingsBackup(CUpgradeSetup& setup, CStepHost& host) {
  if (setup.m_detectMode != DETECT_NORMAL || setup.m_serialNumber.empty() || !setup.m_port) return;
  const CSettingsBackup backup(setup.m_unit.m_model, setup.m_serialNumber);
  const std::vector<wxString> files = backup.List();
  if (files.empty()) return;
  // The newest is what the unit held before the latest interrupted load; older ones stay
  // where they are for whoever needs them.
  const wxString& newest = files.back();
  const size_t older = files.size() - 1;
  wxLogMessage("found saved user settings in %s (%zu older)", newest, older);

  SettingsMap values;
  wxString problem;
  if (!backup.Load(newest, values, problem)) {
    wxLogMessage("saved user settings in %s are damaged: %s", newest, problem);
    wxString message = wxGetTranslation(
        "User settings of this <MODEL> were saved before an earlier main firmware load, but the "
        "file is damaged and cannot be restored:\n\n<FILE>\n<PROBLEM>\n\nThe file is kept as "
        "it is.");
    message.Replace("<FILE>", newest);
    message.Replace("<PROBLEM>", problem);
    host.Ask(setup.ExpandModel(message), wxGetTranslation("Restore User Settings"),
             wxOK | wxICON_WARNING);
    return;
  }

  wxString question = wxGetTranslation(
      "The user settings of this <MODEL> were saved before an earlier main firmware load, "
      "but were not restored to the unit:\n\n<FILE>");
  question.Replace("<FILE>", newest);
  if (older > 0) {
    question << "\n\n"
             << wxString::Format(wxPLURAL("%zu older copy is kept in the same folder.",
                                          "%zu older copies are kept in the same folder.", older),
                                 older);
  }
  question << "\n\n" << wxGetTranslation("Restore them now?");
  const int answer =
      host.Ask(setup.ExpandModel(question), wxGetTranslation("Restore User Settings"),
               wxYES_NO | wxICON_QUESTION);
  if (answer != wxYES) {
    wxLogMessage("saved user settings not restored");
    return;
  }
  host.SetLabel(wxGetTranslation("Restoring user settings..."));
  const SettingsRestoreOutcome outcome = CUnitSettings::RestoreValues(
      *setup.m_port, values, [&host](int percent) { host.SetGauge(percent); },
      setup.m_logSettings);
  if (!outcome.Complete()) {
    setup.m_settingsBackupPath = newest;
    setup.m_settingsNotRestored = outcome.unconfirmed;
  } else if (CSettingsBackup::Remove(newest)) {
    wxLogMessage("removed %s", newest);
  }
}
