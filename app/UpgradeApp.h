// The application object: start-up order, the log targets and the hidden shortcuts.
#pragma once

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/log.h>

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

  // Live until the process ends.
  wxMyLog* m_log = nullptr;
  wxLogWindow* m_logWindow = nullptr;
  wxDialog* m_versionsDialog = nullptr;  // null until start-up has built it
};
