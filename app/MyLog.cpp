// The wizard's log target and its error boxes.
#include "app/MyLog.h"

#include <wx/msgdlg.h>

wxMyLog::wxMyLog(std::unique_ptr<wxFFile> file, wxWindow* parent)
    : wxLogStderr(file ? file->fp() : nullptr), m_parent(parent), m_file(std::move(file)) {}

void wxMyLog::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) {
  wxLogStderr::DoLogRecord(level, msg, info);
  if (level == wxLOG_Error) {
    wxMessageBox(msg, wxGetTranslation("Error"), wxOK | wxICON_ERROR, m_parent.get());
  }
}
