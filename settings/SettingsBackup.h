// The user settings on disk while the unit's main firmware is replaced: written before the
// first byte of the main-firmware loader goes out and removed only once its own restore
// completed, so a load that is cancelled, a restore the unit did not confirm, or a program
// that ends before the restore leaves them for a later run.
//
// Every save makes a new file named for the model, the serial number and the time, and
// never replaces one: a backup that was not restored survives any number of later saves.
// The file is UTF-8 text: a first line naming the format, model, serial number and key
// count, one "key=value" line per setting, and a last line with the CRC-32 of the setting
// lines, so a file that was cut short, edited or overwritten with something else is seen
// as damaged and never restored.
#pragma once

#include <wx/datetime.h>
#include <wx/string.h>

#include <cstddef>
#include <vector>

#include "settings/UnitSettings.h"

class CSettingsBackup {
 public:
  // No real backup comes near this (763 settings of a few dozen bytes each); anything larger
  // is not a backup of ours and is not read.
  static constexpr size_t kMaxFileBytes = 1024 * 1024;
  // Longer name parts (a unit's serial number) are shortened, and made unique with a hash.
  static constexpr size_t kMaxNamePart = 48;

  // The unit's answers name the files; characters other than letters, digits, ".", "_" and
  // "-" are replaced and a hash of the exact text is added, so no answer can lead a file
  // elsewhere and two serial numbers never share a name.
  CSettingsBackup(const wxString& model, const wxString& serial);

  // The name a save at when would take if no file had it yet.
  wxString PathFor(const wxDateTime& when) const;
  // This unit's backups in the folder, oldest first.
  std::vector<wxString> List() const;

  // Writes values to a new file named for the unit and when. The folder is private to the
  // user (0700), the file too (0600); the file appears whole or not at all, is on the disk
  // before this returns, and never replaces a file or follows a link. path names the file
  // (on failure the one it meant to write); on failure reason says why in the system's
  // words and nothing is left behind.
  bool Save(const SettingsMap& values, const wxDateTime& when, wxString& path,
            wxString& reason) const;

  // Reads a backup of this unit. On failure problem names the line (where there is one) and
  // what is wrong; values is then empty. A file is refused when it is too large, not UTF-8,
  // cut short, fails its checksum, names another unit or holds a key the loader does not
  // know.
  bool Load(const wxString& path, SettingsMap& values, wxString& problem) const;

  static bool Remove(const wxString& path);

  // The folder of the backups and of the run history: $XDG_DATA_HOME (or ~/.local/share) /
  // kFolderName; on Windows the user's local application data (%LOCALAPPDATA%) \ kFolderName.
  static wxString Folder();
  static constexpr const char* kFolderName = "q82a-q86-loader";
  // Tests only: keeps backups in folder instead; empty restores the product's folder.
  static void SetFolderForTesting(const wxString& folder);

 private:
  wxString m_model;
  wxString m_serial;
  wxString m_prefix;  // "settings-<model>-<serial>-", the start of every file name of the unit
};
