// The wizard's log target: one time-stamped line per message in the run's log file, flushed
// as written, and a message box for errors the toolkit itself reports.
#pragma once

#include <wx/ffile.h>
#include <wx/log.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <memory>

class wxMyLog : public wxLogStderr {
 public:
  // Writes UTF-8 to file (see OpenRunLog), or to standard error when it is null.
  wxMyLog(std::unique_ptr<wxFFile> file, wxWindow* parent);

  // Where the lines go: the open file, or null when writing to standard error.
  wxFFile* GetFile() const { return m_file.get(); }

 protected:
  void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

 private:
  wxWeakRef<wxWindow> m_parent;  // owner of error boxes; the dialog may go before the log
  // Stays open as long as the log target: the program never closes it, the toolkit deletes the
  // target only as the process ends.
  std::unique_ptr<wxFFile> m_file;
};
