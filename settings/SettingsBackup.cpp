// Settings backup files.
#include "settings/SettingsBackup.h"

#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include <cstdlib>

namespace {

wxString g_testFolder;

wxString FileNamePart(const wxString& text) {
  wxString safe;
  for (const wxUniChar c : text) {
    const bool keep = c.IsAscii() && (wxIsalnum(c) || c == '.' || c == '_' || c == '-');
    safe += keep ? c : wxUniChar('_');
  }
  // "." and ".." alone would name folders.
  return safe.empty() || safe.find_first_not_of('.') == wxString::npos ? "_" + safe : safe;
}

}  // namespace

wxString CSettingsBackup::Folder() {
  if (!g_testFolder.empty()) return g_testFolder;
  wxString base;
#ifdef __WINDOWS__
  // The user's local application data: settings of one unit belong to this computer.
  if (!wxGetEnv("LOCALAPPDATA", &base) || base.empty()) {
    base = wxGetHomeDir() + "\\AppData\\Local";
  }
  return base + "\\" + kFolderName;
#else
  if (!wxGetEnv("XDG_DATA_HOME", &base) || base.empty()) {
    base = wxGetHomeDir() + "/.local/share";
  }
  return base + "/" + kFolderName;
#endif
}

void CSettingsBackup::SetFolderForTesting(const wxString& folder) { g_testFolder = folder; }

CSettingsBackup::CSettingsBackup(const wxString& model, const wxString& serial)
    : m_path(Folder() + wxFILE_SEP_PATH + "settings-" + FileNamePart(model) + "-" + FileNamePart(serial) + ".txt") {}

bool CSettingsBackup::Exists() const { return wxFileName::FileExists(m_path); }

bool CSettingsBackup::Save(const CUnitSettings& settings) const {
  if (!wxFileName::Mkdir(Folder(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) return false;
  const wxString temporary = m_path + ".new";
  {
    wxFFile file(temporary, "wb");
    if (!file.IsOpened()) return false;
    for (const auto& [key, value] : settings.GetValues()) {
      if (!file.Write(key + "=" + value + "\n", wxConvUTF8)) return false;
    }
    if (!file.Flush() || !file.Close()) return false;
  }
  return wxRenameFile(temporary, m_path, true);
}

bool CSettingsBackup::Load(CUnitSettings& settings) const {
  wxFFile file(m_path, "rb");
  wxString text;
  if (!file.IsOpened() || !file.ReadAll(&text, wxConvUTF8)) return false;
  settings.Reset();
  wxStringTokenizer lines(text, "\n", wxTOKEN_STRTOK);
  while (lines.HasMoreTokens()) {
    const wxString line = lines.GetNextToken();
    if (line.Contains("=")) settings.StoreLine(line, false);
  }
  return true;
}

bool CSettingsBackup::Remove() const { return wxRemoveFile(m_path); }
