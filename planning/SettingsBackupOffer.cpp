// The offer of settings left on disk by an interrupted main firmware load.
#include "planning/SettingsBackupOffer.h"

#include <wx/defs.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "planning/UpgradeSetup.h"
#include "programmers/StepHost.h"
#include "settings/SettingsBackup.h"

void OfferSettingsBackup(CUpgradeSetup& setup, CStepHost& host) {
  if (setup.m_detectMode != DETECT_NORMAL || setup.m_serialNumber.empty() || !setup.m_port) return;
  const CSettingsBackup backup(setup.m_unit.m_model, setup.m_serialNumber);
  if (!backup.Exists()) return;
  wxLogMessage("found saved user settings in %s", backup.Path());

  wxString question = wxGetTranslation(
      "The user settings of this <MODEL> were saved before an earlier main firmware load, "
      "but were not restored to the unit:\n\n<FILE>\n\nRestore them now?");
  question.Replace("<FILE>", backup.Path());
  const int answer =
      host.Ask(setup.ExpandModel(question), wxGetTranslation("Restore User Settings"),
               wxYES_NO | wxICON_QUESTION);
  if (answer != wxYES) {
    wxLogMessage("saved user settings not restored");
    return;
  }
  CUnitSettings saved;
  if (!backup.Load(saved)) {
    wxLogMessage("could not read %s", backup.Path());
    return;
  }
  host.SetLabel(wxGetTranslation("Restoring user settings..."));
  if (saved.Restore(
          *setup.m_port, [&host](int percent) { host.SetGauge(percent); }, setup.m_logSettings) &&
      backup.Remove()) {
    wxLogMessage("removed %s", backup.Path());
  }
}
