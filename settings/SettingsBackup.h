// The user settings on disk while the unit's main firmware is replaced: written before the
// first byte of the main-firmware loader goes out and removed once the settings are back in
// the unit, so a load that is cancelled, or a program that ends before the restore, leaves
// them for the next run. One file per unit (model and serial number), one "key=value" line
// per setting, UTF-8.
#pragma once

#include <wx/string.h>

#include "settings/UnitSettings.h"

class CSettingsBackup {
 public:
  // The unit's answers name the file; characters other than letters, digits, ".", "_" and
  // "-" become "_", so no answer can lead the file elsewhere.
  CSettingsBackup(const wxString& model, const wxString& serial);

  const wxString& Path() const { return m_path; }
  bool Exists() const;
  // Writes the values restore would send; the file appears whole or not at all.
  bool Save(const CUnitSettings& settings) const;
  // settings holds the file's values afterwards (the table's defaults where it has none).
  bool Load(CUnitSettings& settings) const;
  bool Remove() const;

  // The folder of the backups: $XDG_DATA_HOME (or ~/.local/share) / kFolderName; on
  // Windows the user's local application data (%LOCALAPPDATA%) \ kFolderName.
  static wxString Folder();
  static constexpr const char* kFolderName = "q82a-q86-loader";
  // Tests only: keeps backups in folder instead; empty restores the product's folder.
  static void SetFolderForTesting(const wxString& folder);

 private:
  wxString m_path;
};
