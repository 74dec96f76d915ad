// What a window-free programmer run needs in a test: a simulated unit on its own pty, the
// loader's port open on it at the text protocol's rate, the shared upgrade state holding
// that port, a recording run host and the transfer operations over both. Long pauses are
// shortened; the log is captured.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "planning/UpgradeSetup.h"
#include "programmers/ModuleTransfer.h"
#include "run/LongWait.h"
#include "serial/ComPort.h"
#include "settings/SettingsBackup.h"
#include "settings/SettingsTable.h"
#include "sim/SimMainFirmware.h"
#include "sim/SimSettingsStore.h"
#include "sim/SimUnit.h"
#include "support/LogCapture.h"
#include "support/RecordingHost.h"
#include "support/WaitFor.h"

namespace programmertest {

// Long pauses (the 2 s settle after a break and the like) shrink to a hundredth.
constexpr double kLongWaitScale = 0.01;
constexpr int kUnitBaud = 115200;

class ProgrammerFixture : public testing::Test {
 protected:
  explicit ProgrammerFixture(const CSimIdentity& identity = CSimIdentity()) : unit(identity) {}

  void SetUp() override {
    SetLongWaitScaleForTesting(kLongWaitScale);
    CSettingsBackup::SetFolderForTesting(BackupFolder());
    ASSERT_TRUE(unit.IsOk()) << unit.Error();
    unit.MainFirmware().SetRebootTime(
        std::chrono::duration_cast<std::chrono::milliseconds>(CSimMainFirmware::kReboot * kLongWaitScale));
    setup.m_portName = unit.SlavePath();
    setup.m_port = std::make_unique<CComPort>();
    ASSERT_TRUE(setup.m_port->Open(setup.m_portName, kUnitBaud));
    transfer = std::make_unique<CModuleTransfer>(*setup.m_port, host);
  }
  void TearDown() override {
    SetLongWaitScaleForTesting(1.0);
    CSettingsBackup::SetFolderForTesting(wxString());
  }

  // Settings backups of this test, apart from the user's own.
  static wxString BackupFolder() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    return wxString(testing::TempDir()) + "backups-" + test->test_suite_name() + "-" + test->name();
  }

  CComPort& Port() { return *setup.m_port; }

  // The log lines that are one of wanted, in the order logged.
  std::vector<wxString> LinesAmong(const std::vector<wxString>& wanted) const {
    std::vector<wxString> seen;
    for (const wxString& line : log.Lines()) {
      for (const wxString& w : wanted) {
        if (line == w) seen.push_back(line);
      }
    }
    return seen;
  }

  testsupport::LogCapture log;
  CSimUnit unit;
  CUpgradeSetup setup;
  testsupport::RecordingHost host;
  std::unique_ptr<CModuleTransfer> transfer;
};

// The unit holds every setting of the settings table, its volume at -35.
inline void SeedUserSettings(CSimSettingsStore& store) {
  for (const SettingDefault& row : SettingsTable())
    store.Seed(row.key.ToStdString(), row.value.ToStdString());
  store.Seed("Main.Volume", "-35");
}

// A Q86 with the LW82R board chosen and its main firmware to be loaded.
inline void ChooseMainFirmware(CUpgradeSetup& setup) {
  ASSERT_TRUE(setup.m_selected.ParseBuildKey("Q86_LW82R"));
  ASSERT_TRUE(setup.SelectFirmware());
  setup.m_load[COMPONENT_MAIN] = true;
}

// bytes as a std::string, the form the simulated flash hands back.
inline std::string AsString(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace programmertest
