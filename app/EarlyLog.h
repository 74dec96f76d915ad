// The log of the start-up, before the log window exists: every message goes on to the file
// log at once and is also kept, so the log window, built once the first window is up, still
// shows the whole run.
#pragma once

#include <wx/log.h>

#include <vector>

class wxEarlyLog : public wxLog {
 public:
  // next (not owned) is the file log, which must outlive this target.
  explicit wxEarlyLog(wxLog* next);
  // Hands the active place back to the file log if this target still holds it, or if the
  // toolkit has already cleared it while ending the program (as its own log chains do), so
  // the file log stays the toolkit's to delete.
  ~wxEarlyLog() override;

  // Hands every kept message to target with its own level and time stamp.
  void Replay(wxLog& target) const;

 protected:
  void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

 private:
  struct Record {
    wxLogLevel level;
    wxString msg;
    wxLogRecordInfo info;
  };

  wxLog* m_next;
  std::vector<Record> m_records;
};
