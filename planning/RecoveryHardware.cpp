// The hardware a unit without working main firmware is recovered as.
#include "planning/RecoveryHardware.h"

#include "planning/RunHistory.h"
#include "planning/UpgradeSetup.h"

wxString RecoveryModel(const CUpgradeSetup& setup) {
  // A model forced by the option wins over anything the unit reports.
  if (!setup.m_forcedModel.empty()) return setup.m_forcedModel;
  // The recovery firmware reports its build; the boot loader reports nothing.
  if (setup.m_detectMode == DETECT_RECOVERY) return setup.m_selected.m_model;
  // The boot loader reports no build, so with no forced model the result is empty.
  return wxString();
}

bool RecoveryHardwareFromHistory(CUpgradeSetup& setup, const wxString& model, wxString& source) {
  CBuildInfo& selected = setup.m_selected;
  UnitRecord record;
  // The recorded word is formatted back to eight hex digits for ParseConfig; if a later step
  // fails, the steps before it may already have changed selected.
  if (!FindUnfinishedMainRun(setup.m_portName, model, record) ||
      !selected.ParseConfig(wxString::Format("%08X", record.config)) ||
      !selected.ParseBuildKey(record.buildKey) || !selected.SetDspFromConfig()) {
    return false;
  }
  // The word is copied only after every parse has succeeded.
  selected.m_config = record.config;
  source = wxString::Format(
      "from the run history: the run of %s on %s found serial number %s and did not finish "
      "its main firmware",
      record.start, record.port, record.serialNumber);
  // The backup is mentioned only when that run kept one.
  if (!record.settingsBackup.empty()) {
    source << "; its user settings are kept in " << record.settingsBackup;
  }
  return true;
}
