// The wizard's log target and its error boxes.
#include "app/MyLog.h"

#include <wx/msgdlg.h>

// UTF-8 on every system: the toolkit's default writes each line in the Windows code page when
// it fits and in UTF-8 when not, which leaves one file in two encodings.
wxMyLog::wxMyLog(std::unique_ptr<wxFFile> file, wxWindow* parent)
    : wxLogStderr(file ? file->fp() : nullptr, wxConvUTF8),
      m_parent(parent),
      m_file(std::move(file)) {}

void wxMyLog::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) {
  wxLogStderr::DoLogRecord(level, msg, info);
  if (level == wxLOG_Error) {
    wxMessageBox(msg, wxGetTranslation("Error"), wxOK | wxICON_ERROR, m_parent.get());
  }
}
