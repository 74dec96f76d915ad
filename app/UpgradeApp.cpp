// Start-up of the loader: wizard, log file, log window, command line, first step.
#include "app/UpgradeApp.h"

#include <wx/frame.h>

#include "app/KeyShortcuts.h"
#include "app/MyLog.h"
#include "wizard/AppIcon.h"
#include "wizard/LicenseDialog.h"
#include "wizard/UpgradeDialog.h"
#include "wizard/VersionsDialog.h"

wxIMPLEMENT_APP(upgradeApp);

namespace {
const wxChar* const kLogFileName = wxT("log.txt");
}  // namespace

bool upgradeApp::OnInit() {
  auto* dialog = new upgradeDialog(nullptr, wxID_ANY);

  m_log = wxMyLog::Open(kLogFileName, dialog);
  wxLog::SetTimestamp(kLogTimestampFormat);
  delete wxLog::SetActiveTarget(m_log);

  // Becomes the active target and passes every message on to the file. Messages logged by
  // step workers are queued by wxLog and reach both on the GUI thread.
  m_logWindow = new wxLogWindow(dialog, wxGetTranslation("Log Window"), false, true);

  wxLogMessage("program start: %s", argv[0]);
  m_versionsDialog = CreateVersionsDialog(dialog, dialog->m_setup.m_catalogue);

  if (!dialog->m_setup.ParseCommandLine(argc, argv)) return false;
  if (!dialog->m_setup.m_fromFile && !AgreeToLicense()) return false;

  dialog->GoToStep(kWelcomeStep);
  SetTopWindow(dialog);
  dialog->SetIcon(AppIcon());
  dialog->Show();
  return true;
}

int upgradeApp::FilterEvent(wxEvent& event) {
  // Only the two shortcuts look at the windows. When start-up ends early the toolkit deletes
  // the log window first and destroys the hidden wizard after it, and the destroy events of
  // that teardown pass through here: they must not read what is already gone.
  if (ShortcutFor(event) == Shortcut::None) return wxEventFilter::Event_Skip;
  return ApplyShortcut(event, m_logWindow != nullptr ? m_logWindow->GetFrame() : nullptr,
                       m_versionsDialog);
}
