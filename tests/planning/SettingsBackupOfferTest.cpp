// Settings left on disk by an interrupted main firmware load are offered back to the same
// unit when it is next found in normal mode.
#include <gtest/gtest.h>
#include <wx/defs.h>

#include <algorithm>
#include <memory>
#include <string>

#include "planning/SettingsBackupOffer.h"
#include "planning/UpgradeSetup.h"
#include "settings/SettingsBackup.h"
#include "sim/SimUnit.h"
#include "support/LogCapture.h"
#include "support/RecordingHost.h"

namespace {

class SettingsBackupOfferTest : public testing::Test {
 protected:
  SettingsBackupOfferTest() {
    CSettingsBackup::SetFolderForTesting(wxString(testing::TempDir()) + "offer-backups");
  }
  void SetUp() override {
    ASSERT_TRUE(unit.IsOk());
    setup.m_port = std::make_unique<CComPort>();
    ASSERT_TRUE(setup.m_port->Open(unit.SlavePath(), 115200));
    setup.m_unit.SetModel("Q86");
    setup.m_serialNumber = "Q86-0012345";
    CUnitSettings saved;
    saved.Reset();
    saved.StoreLine("Main.Volume=-35", false);
    ASSERT_TRUE(Backup().Save(saved));
  }
  void TearDown() override {
    Backup().Remove();
    CSettingsBackup::SetFolderForTesting(wxString());
  }

  bool UnitReceived(const std::string& line) const {
    const auto lines = unit.Transcript().Texts(CSimEventKind::kReceivedLine);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  testsupport::LogCapture log;
  CSimUnit unit;
  CUpgradeSetup setup;
  testsupport::RecordingHost host;
  // Made after the folder is set.
  static CSettingsBackup Backup() { return CSettingsBackup("Q86", "Q86-0012345"); }
};

TEST_F(SettingsBackupOfferTest, YesRestoresTheSavedSettingsAndRemovesTheFile) {
  host.answers = {wxYES};
  OfferSettingsBackup(setup, host);
  ASSERT_EQ(host.questions.size(), 1u);
  EXPECT_EQ(host.questions[0].caption, "Restore User Settings");
  EXPECT_TRUE(host.questions[0].message.Contains("this Q86"));
  EXPECT_TRUE(UnitReceived("Main.Volume=-35"));
  EXPECT_FALSE(Backup().Exists());
  EXPECT_TRUE(log.Contains("restore user settings complete"));
}

TEST_F(SettingsBackupOfferTest, NoKeepsTheFileAndOtherUnitsAreNotAsked) {
  host.answers = {wxNO};
  OfferSettingsBackup(setup, host);
  EXPECT_TRUE(Backup().Exists());
  EXPECT_TRUE(log.Contains("saved user settings not restored"));
  EXPECT_FALSE(UnitReceived("Main.Volume=-35"));

  setup.m_serialNumber = "Q86-0099999";
  OfferSettingsBackup(setup, host);
  setup.m_serialNumber = "Q86-0012345";
  setup.m_detectMode = DETECT_RECOVERY;
  OfferSettingsBackup(setup, host);
  EXPECT_EQ(host.questions.size(), 1u);
}

}  // namespace
