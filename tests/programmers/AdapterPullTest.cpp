// The USB serial adapter pulled in the middle of a load, on a fake /dev and sysfs whose
// ttyUSB nodes lead to the simulated unit's line: the loss is reported at once, the retry
// question asks for the adapter, and the retry goes on where the adapter is back, under its
// old name or a new one. A main firmware load cut this way is recovered on the next run
// through the boot loader, and the settings saved before it are offered back after it.
#include <gtest/gtest.h>
#include <wx/defs.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "data/BuiltinData.h"
#include "planning/SettingsBackupOffer.h"
#include "planning/UnitDetector.h"
#include "programmers/MainProgrammer.h"
#include "programmers/ProgrammerSequence.h"
#include "run/Failure.h"
#include "settings/SettingsBackup.h"
#include "sim/SimBootLoader.h"
#include "sim/SimSettingsStore.h"
#include "support/FakeAdapters.h"
#include "support/WaitFor.h"
#include "tests/programmers/FlashProgrammersFixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::WaitFor;

constexpr size_t kMainImageBytes = 0x40000;

class AdapterPullTest : public flashtest::FlashProgrammersFixture {
 protected:
  void SetUp() override {
    FlashProgrammersFixture::SetUp();
    adapters.Plug("ttyUSB0", unit.SlavePath(), testsupport::FakeUsbDevice());
    ASSERT_TRUE(adapters.IsOk());
    setup.m_portName = Node("ttyUSB0");
    ASSERT_TRUE(setup.m_port->Open(setup.m_portName, programmertest::kUnitBaud));
  }

  wxString Node(const std::string& tty) const { return adapters.Port(tty); }

  // The user plugs the adapter in again once the unit has given up on the load; the system
  // names it ttyName, and a new name means the old node went away.
  void PlugBackAs(const std::string& ttyName) {
    ASSERT_TRUE(BackToText());
    const std::string line = unit.Replug();
    ASSERT_FALSE(line.empty());
    if (ttyName != "ttyUSB0") adapters.Pull("ttyUSB0");
    adapters.Plug(ttyName, line, testsupport::FakeUsbDevice());
  }

  size_t Logged(const wxString& line) const {
    return std::count(log.Lines().begin(), log.Lines().end(), line);
  }

  // An LCD load whose adapter is pulled at its fifth block; the user answers Retry each time
  // and plugs the adapter back in as ttyName while the question asked questionsBeforeBack.
  void PullDuringTheLcdLoad(const std::string& ttyName, int questionsBeforeBack) {
    lcd->Receiver().SetFault(CSimBlockFault::kUnplug, 5);
    host.answers = std::deque<int>(questionsBeforeBack, wxYES);
    Clock::time_point asked;
    host.onAsk = [&] {
      if (host.questions.size() == 1) asked = Clock::now();
      if (static_cast<int>(host.questions.size()) < questionsBeforeBack) return;
      lcd->Receiver().SetFault(CSimBlockFault::kNone);
      PlugBackAs(ttyName);
    };
    const ProgrammerOutcome target =
        RunProgrammer(kProgrammers[PROGRAMMER_LCD], setup, *transfer, nullptr);
    host.onAsk = nullptr;

    EXPECT_EQ(target, ProgrammerOutcome::Next);
    EXPECT_EQ(Result(flashtest::Module::kLcd), kResultOk);
    EXPECT_EQ(Port().GetPortName(), Node(ttyName));
    EXPECT_EQ(setup.m_portName, Node(ttyName));
    EXPECT_EQ(lcd->GetState(), CSimModulePiece::State::kFinished) << lcd->Failure();
    EXPECT_EQ(Logged("the adapter on " + Node("ttyUSB0") + " was disconnected"), 1u);
    // Reported as soon as the line was gone, not after the acknowledgement's time-out.
    const std::vector<CSimEvent> events = unit.Transcript().Events();
    const auto pulled = std::find_if(events.begin(), events.end(), [](const CSimEvent& e) {
      return e.kind == CSimEventKind::kUnplug;
    });
    ASSERT_NE(pulled, events.end());
    EXPECT_LT(asked - pulled->time, std::chrono::milliseconds(CLcdProgrammer::kAckTimeoutMs));

    const wxString choices =
        "\nPress No to proceed to the next step.\nPress Cancel to terminate remaining steps.";
    ASSERT_EQ(host.questions.size(), static_cast<size_t>(questionsBeforeBack));
    EXPECT_EQ(host.questions[0].caption, "Firmware Load Error - Retry?");
    EXPECT_EQ(host.questions[0].message,
              "The USB serial adapter on " + Node("ttyUSB0") +
                  " was disconnected while loading the LCD firmware.\n\nPlug it in again, then "
                  "press Yes to retry." + choices);
    for (size_t i = 1; i < host.questions.size(); ++i) {
      EXPECT_EQ(host.questions[i].message, "The USB serial adapter of " + Node("ttyUSB0") +
                                               " is not connected.\n\nPlug it in, then press Yes "
                                               "to retry." + choices);
      EXPECT_EQ(Logged("the adapter on " + Node("ttyUSB0") + " is not back"), i);
    }
  }

  testsupport::FakeAdapters adapters;
};

TEST_F(AdapterPullTest, AModuleLoadGoesOnWhenTheAdapterIsBackUnderItsOldName) {
  PullDuringTheLcdLoad("ttyUSB0", 1);
  EXPECT_EQ(Logged("the adapter on " + Node("ttyUSB0") + " is back"), 1u);
}

TEST_F(AdapterPullTest, AModuleLoadFollowsTheAdapterToItsNewName) {
  // The first Retry comes before the adapter is back: asked again, nothing else happens.
  PullDuringTheLcdLoad("ttyUSB1", 2);
  EXPECT_EQ(Logged("the adapter on " + Node("ttyUSB0") + " is back as " + Node("ttyUSB1")), 1u);
}

TEST_F(AdapterPullTest, AMainLoadCutByAPullIsRecoveredNextRunAndItsSettingsOffered) {
  CSimSettingsStore store{unit.Text()};
  programmertest::SeedUserSettings(store);
  setup.m_unit.SetModel("Q86");
  setup.m_serialNumber = "Q86-0012345";
  programmertest::ChooseMainFirmware(setup);
  unit.SetBootLoaderWhenFirmwareMissing(true);
  unit.MainFirmware().Receiver().SetFault(CSimBlockFault::kUnplug, 3);

  // The user gives up on the run and closes the loader.
  host.answers = {wxCANCEL};
  EXPECT_EQ(CMainProgrammer(setup, *transfer).Run(), ProgrammerOutcome::GiveUp);
  EXPECT_EQ(setup.m_result[COMPONENT_MAIN], kResultProgramError);
  ASSERT_EQ(host.questions.size(), 1u);
  EXPECT_TRUE(host.questions[0].message.StartsWith(
      "The USB serial adapter on " + Node("ttyUSB0") +
      " was disconnected while loading the Main firmware.\n\nPlug it in again. Then, using the "
      "power switch"))
      << host.questions[0].message;
  EXPECT_EQ(host.questions[0].style, wxOK | wxCANCEL | wxICON_ERROR);
  EXPECT_TRUE(log.Contains("retry canceled"));
  const CSettingsBackup backup("Q86", "Q86-0012345");
  ASSERT_EQ(backup.List().size(), 1u);

  // Plugged in again as ttyUSB1, and the unit, switched off and on, has no firmware left.
  unit.MainFirmware().Receiver().SetFault(CSimBlockFault::kNone);
  PlugBackAs("ttyUSB1");
  const auto builtin = [](BuiltinId id) {
    const BuiltinBlob blob = GetBuiltin(id);
    return programmertest::AsString(blob.data, blob.size);
  };
  const auto chip = unit.BootLoader();
  chip->SetIdCode(builtin(BuiltinId::mcu_id_code));
  chip->SetRamProgram(builtin(BuiltinId::mcu_ram_program));
  unit.PowerCycle(CSimPowerMode::kNormal);
  ASSERT_TRUE(WaitFor([&] { return unit.ActivePiece() == CSimBootLoader::kPieceName; }));

  // The next run finds the boot loader on the system's ports and loads the main firmware.
  CUpgradeSetup recovery;
  testsupport::RecordingHost recoveryHost;
  EXPECT_EQ(CUnitDetector(recovery, recoveryHost).Run(), DetectOutcome::Found);
  EXPECT_EQ(recovery.m_detectMode, DETECT_BOOT_LOADER);
  EXPECT_EQ(recovery.m_portName, Node("ttyUSB1"));
  programmertest::ChooseMainFirmware(recovery);
  CModuleTransfer recoveryTransfer(*recovery.m_port, recoveryHost);
  EXPECT_EQ(CMainProgrammer(recovery, recoveryTransfer).Run(), ProgrammerOutcome::Next);
  EXPECT_EQ(recovery.m_result[COMPONENT_MAIN], kResultOk);
  EXPECT_TRUE(unit.MainFirmware().Flash().Bytes() ==
              programmertest::AsString(recovery.m_mcu.GetImageData(0), kMainImageBytes));
  recovery.m_port.reset();
  ASSERT_TRUE(BackToText());

  // The run after it finds the unit in normal mode and offers the settings of the cut run.
  store.Seed("Main.Volume", "-80");
  CUpgradeSetup next;
  testsupport::RecordingHost nextHost;
  nextHost.answers = {wxYES};
  EXPECT_EQ(CUnitDetector(next, nextHost).Run(), DetectOutcome::Found);
  OfferSettingsBackup(next, nextHost);
  ASSERT_EQ(nextHost.questions.size(), 1u);
  EXPECT_EQ(nextHost.questions[0].caption, "Restore User Settings");
  EXPECT_TRUE(backup.List().empty());
  EXPECT_EQ(unit.Text().Value("Main.Volume"), "-35");
}

}  // namespace
