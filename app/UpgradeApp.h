// The application object: start-up order, the log targets and the hidden shortcuts.
#pragma once

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/log.h>
#include <wx/weakref.h>

#include "app/UpgradeDialog.h"

class wxEarlyLog;
class wxMyLog;

class upgradeApp : public wxApp {
 public:
  // Without a display the toolkit cannot start: says so in one line (and still prints the
  // command line's help when it asks for it) instead of the toolkit's own complaint.
  bool Initialize(int& argc, wxChar** argv) override;
  bool OnInit() override;
  // The main loop, then the log's last line with the exit status.
  int OnRun() override;
  int FilterEvent(wxEvent& event) override;

 private:
  // Logs the end of a start-up that does not reach the wizard; returns false for OnInit.
  bool EndAtStartUp();
  // The windows the first window does not need are built once it is up, at the first idle,
  // or earlier when the wizard is to be shown first. Each builds its part once.
  void OnFirstIdle(wxIdleEvent& event);
  void BuildWizardWindow();
  void BuildHiddenWindows();

  // The wizard, until it is closed; its window is built after the licence is up.
  wxWeakRef<upgradeDialog> m_wizard;
  // Live until the process ends.
  wxMyLog* m_log = nullptr;
  wxEarlyLog* m_earlyLog = nullptr;      // the active target until the log window exists
  wxLogWindow* m_logWindow = nullptr;    // null until built
  wxDialog* m_versionsDialog = nullptr;  // null until built
};
