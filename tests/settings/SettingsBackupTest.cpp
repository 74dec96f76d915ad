// The settings backup file: what it holds, where it lives, and that a unit's answers
// cannot move it elsewhere.
#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "settings/SettingsBackup.h"
#include "settings/UnitSettings.h"

namespace {

class SettingsBackupTest : public testing::Test {
 protected:
  void SetUp() override { CSettingsBackup::SetFolderForTesting(m_folder); }
  void TearDown() override { CSettingsBackup::SetFolderForTesting(wxString()); }

  const wxString m_folder = wxString(testing::TempDir()) + "settings-backup-test";
};

TEST_F(SettingsBackupTest, SavedValuesComeBackAsTheyWere) {
  CUnitSettings settings;
  settings.Reset();
  const wxString odd = wxString("a=b ") + wxUniChar(0xFFE9) + wxUniChar(0xFF80);
  settings.StoreLine("Main.Volume=-35", false);
  settings.StoreLine("Source1.Name=" + odd, false);
  const CSettingsBackup backup("Q86", "Q86-0012345");
  ASSERT_TRUE(backup.Save(settings));
  EXPECT_TRUE(backup.Exists());
  EXPECT_FALSE(wxFileName::FileExists(backup.Path() + ".new"));

  CUnitSettings loaded;
  ASSERT_TRUE(backup.Load(loaded));
  EXPECT_EQ(loaded.GetValues(), settings.GetValues());
  EXPECT_TRUE(backup.Remove());
  EXPECT_FALSE(backup.Exists());
  EXPECT_FALSE(backup.Load(loaded));
}

TEST_F(SettingsBackupTest, UnitAnswersNameAFileInTheFolderOnly) {
  const struct {
    const char* model;
    const char* serial;
    const char* name;
  } cases[] = {
      {"Q86", "Q86-0012345", "settings-Q86-Q86-0012345.txt"},
      {"Q82A", "../../etc/x", "settings-Q82A-.._.._etc_x.txt"},
      {"q86", "..", "settings-q86-_...txt"},
      {"Q86", "a b\tc\xC3\xA9", "settings-Q86-a_b_c_.txt"},
  };
  for (const auto& c : cases) {
    const CSettingsBackup backup(c.model, wxString::FromUTF8(c.serial));
    EXPECT_EQ(backup.Path(), m_folder + "/" + c.name) << c.serial;
  }
}

TEST(SettingsBackupFolder, FollowsTheDataHome) {
  wxString old;
  const bool had = wxGetEnv("XDG_DATA_HOME", &old);
  wxSetEnv("XDG_DATA_HOME", "/tmp/data-home");
  EXPECT_EQ(CSettingsBackup::Folder(), "/tmp/data-home/q82a-q86-loader");
  if (had) {
    wxSetEnv("XDG_DATA_HOME", old);
  } else {
    wxUnsetEnv("XDG_DATA_HOME");
  }
}

}  // namespace
