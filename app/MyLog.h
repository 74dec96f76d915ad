// The file log target: one time-stamped line per message in "log.txt", flushed as written,
// and a message box for errors the toolkit itself reports.
#pragma once

#include <wx/ffile.h>
#include <wx/log.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <memory>

// Time stamp in front of every line, followed by ": ".
extern const wxChar* const kLogTimestampFormat;

class wxMyLog : public wxLogStderr {
 public:
  // Opens path for appending; a file that already holds text first gets the CR LF that
  // separates the runs. When the file cannot be opened the log goes to standard error.
  static wxMyLog* Open(const wxString& path, wxWindow* parent);

  // Takes file (null when writing to standard error) for its own.
  wxMyLog(FILE* stream, wxWindow* parent, wxFFile* file);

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
