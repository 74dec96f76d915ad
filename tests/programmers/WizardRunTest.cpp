// Programmer steps in the real wizard under Xvfb: entered with the state detection leaves,
// and started from their file options with "-fast" as the program is.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/BuiltinData.h"
#include "programmers/ResultTexts.h"
#include "sim/SimBootLoader.h"
#include "sim/SimUnit.h"
#include "support/LogCapture.h"
#include "tests/programmers/WizardRun.h"

namespace {

using programmertest::WizardRun;

std::string Fixture(const std::string& name) { return std::string(FIXTURE_DIR) + "/" + name; }

// A file-option run: the options after "-com <unit> -fast", what the unit needs beforehand,
// and what the module holds afterwards.
struct FileRun {
  const char* name;
  std::vector<wxString> options;
  int component;
  std::function<void(CSimUnit&)> prepare;
  std::function<void(CSimUnit&)> check;
};

const FileRun kFileRuns[] = {
    {"mcu",
     {"-mcu", Fixture("mcu.s28"), "20000001"},
     COMPONENT_MAIN,
     {},
     [](CSimUnit& unit) {
       EXPECT_EQ(unit.MainFirmware().Loads(), 1);
       EXPECT_EQ(unit.MainFirmware().GetState(), CSimModulePiece::State::kFinished);
     }},
};

class FileOptionRun : public testing::TestWithParam<FileRun> {};

TEST_P(FileOptionRun, LoadsTheModuleAndClosesBySelf) {
  const FileRun& run = GetParam();
  CSimUnit unit;
  ASSERT_TRUE(unit.IsOk());
  if (run.prepare) run.prepare(unit);
  testsupport::LogCapture log;
  WizardRun wizard;
  std::vector<wxString> args = {"-com", unit.SlavePath(), "-fast"};
  args.insert(args.end(), run.options.begin(), run.options.end());
  ASSERT_TRUE(wizard.RunCommandLine(args));
  EXPECT_EQ(wizard.Result(run.component), kResultOk);
  for (int i = 0; i < kComponentCount; ++i) {
    if (i != run.component) {
      EXPECT_TRUE(wizard.Result(i).empty()) << i;
    }
  }
  if (run.check) run.check(unit);
}

INSTANTIATE_TEST_SUITE_P(Modules, FileOptionRun, testing::ValuesIn(kFileRuns),
                         [](const testing::TestParamInfo<FileRun>& info) {
                           return std::string(info.param.name);
                         });

TEST(MainFirmwareInWizard, NormalModeGoesOnAndRestoresSettings) {
  CSimUnit unit;
  ASSERT_TRUE(unit.IsOk());
  testsupport::LogCapture log;
  WizardRun wizard;
  CUpgradeSetup& setup = wizard.Setup();
  setup.m_portName = unit.SlavePath();
  setup.m_port = std::make_unique<CComPort>();
  ASSERT_TRUE(setup.m_port->Open(setup.m_portName, 115200));
  setup.m_unit.m_versions[VERSION_MAIN] = "v1.40";
  ASSERT_TRUE(setup.m_selected.ParseBuildKey("Q86_LW82R"));
  ASSERT_TRUE(setup.SelectFirmware());
  setup.m_load[COMPONENT_MAIN] = true;
  ASSERT_TRUE(wizard.RunFrom(7));
  EXPECT_EQ(wizard.Result(COMPONENT_MAIN), kResultOk);
  EXPECT_TRUE(setup.m_mainProgrammed);
  EXPECT_TRUE(log.Contains("restore user settings complete"));
  EXPECT_EQ(unit.MainFirmware().GetState(), CSimModulePiece::State::kFinished);
}

TEST(MainFirmwareInWizard, UnitInBootLoaderIsRecoveredFromDetectionToSummary) {
  CSimUnit unit;
  ASSERT_TRUE(unit.IsOk());
  auto chip = CSimBootLoader::StartIn(unit);
  const BuiltinBlob id = GetBuiltin(BuiltinId::mcu_id_code);
  chip->SetIdCode(std::string(reinterpret_cast<const char*>(id.data), id.size));
  WizardRun wizard;
  CUpgradeSetup& setup = wizard.Setup();
  setup.m_portName = unit.SlavePath();
  wizard.Dialog().GoToStep(2);
  // Detection finds the boot loader; the user confirms the hardware.
  ASSERT_TRUE(wizard.WaitForStep(4));
  EXPECT_EQ(setup.m_detectMode, DETECT_BOOT_LOADER);
  ASSERT_TRUE(wizard.NextToSummary());
  EXPECT_EQ(wizard.Result(COMPONENT_MAIN), kResultOk);
  EXPECT_TRUE(setup.m_mainProgrammed);
  EXPECT_EQ(unit.MainFirmware().GetState(), CSimModulePiece::State::kFinished);
}

TEST(MainFirmwareInWizard, UnitInRecoveryFirmwareIsLoadedFromDetectionToSummary) {
  CSimIdentity recovering;
  recovering.model = "Recover";
  CSimUnit unit(recovering);
  ASSERT_TRUE(unit.IsOk());
  testsupport::LogCapture log;
  WizardRun wizard;
  CUpgradeSetup& setup = wizard.Setup();
  setup.m_portName = unit.SlavePath();
  ASSERT_TRUE(wizard.RunFrom(2));
  EXPECT_EQ(setup.m_detectMode, DETECT_RECOVERY);
  EXPECT_EQ(wizard.Result(COMPONENT_MAIN), kResultOk);
  EXPECT_FALSE(log.Contains("retrieve current user settings"));
  EXPECT_EQ(unit.MainFirmware().GetState(), CSimModulePiece::State::kFinished);
}

}  // namespace
