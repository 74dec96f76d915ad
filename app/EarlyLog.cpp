// Keeping the start-up's log messages for the log window.
#include "app/EarlyLog.h"

wxEarlyLog::wxEarlyLog(wxLog* next) : m_next(next) {}

wxEarlyLog::~wxEarlyLog() {
  // Looked at by swapping: asking for the active target would make the toolkit create one
  // when there is none.
  wxLog* active = wxLog::SetActiveTarget(nullptr);
  wxLog::SetActiveTarget(active == this || active == nullptr ? m_next : active);
}

void wxEarlyLog::Replay(wxLog& target) const {
  for (const Record& record : m_records) target.LogRecord(record.level, record.msg, record.info);
}

void wxEarlyLog::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) {
  m_records.push_back({level, msg, info});
  m_next->LogRecord(level, msg, info);
}
