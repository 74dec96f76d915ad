// The main firmware load against the simulated unit: the normal path with the user settings
// saved and restored around it, recovery mode, "-fast", the power-cycle question and the
// rows of its failure table.
#include <gtest/gtest.h>
#include <wx/defs.h>
#include <wx/filefn.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "data/BuiltinData.h"
#include "programmers/MainProgrammer.h"
#include "run/Failure.h"
#include "settings/SettingsBackup.h"
#include "sim/SimBootLoader.h"
#include "sim/SimSettingsStore.h"
#include "support/WaitFor.h"
#include "tests/programmers/ProgrammerFixture.h"

namespace {

using programmertest::AsString;

// 0x40000 is 262144 bytes, the part of image 0 that is compared with the unit's flash.
constexpr size_t kImageBytes = 0x40000;
class MainProgrammerTest : public programmertest::ProgrammerFixture {
 protected:
  // The seeded settings give the backup its content, for example Main.Volume=-35, and the model
  // and serial number name its file as settings-Q86-Q86-0012345-....
  void SetUp() override {
    ProgrammerFixture::SetUp();
    programmertest::SeedUserSettings(store);
    setup.m_unit.m_versions[VERSION_MAIN] = "v1.40";
    setup.m_unit.SetModel("Q86");
    setup.m_serialNumber = "Q86-0012345";
    programmertest::ChooseMainFirmware(setup);
  }

  std::string Image() { return AsString(setup.m_mcu.GetImageData(0), kImageBytes); }

  // Lines the unit received after its main firmware took the last block.
  std::vector<std::string> LinesAfterLoad() const {
    std::vector<std::string> lines;
    bool loaded = false;
    for (const CSimEvent& event : unit.Transcript().Events()) {
      if (event.kind == CSimEventKind::kStage && event.text.find("checksum") != std::string::npos)
        loaded = true;
      if (loaded && event.kind == CSimEventKind::kReceivedLine) lines.push_back(event.text);
    }
    return lines;
  }

  bool Received(const std::string& line) const {
    const auto lines = unit.Transcript().Texts(CSimEventKind::kReceivedLine);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  // The store answers settings reads and confirms writes on the unit's text piece, and tests make
  // it drop confirmations or go silent.
  CSimSettingsStore store{unit.Text()};
};

TEST_F(MainProgrammerTest, NormalLoadKeepsTheUserSettings) {
  // Holding acknowledgements lets blocks pile up, so MaxOutstanding shows the programmer's limit
  // of 8.
  unit.MainFirmware().Receiver().SetHoldAcks(true);
  CMainProgrammer programmer(setup, *transfer);
  EXPECT_EQ(programmer.Run(), ProgrammerOutcome::Next);

  EXPECT_EQ(unit.MainFirmware().Flash().Bytes(), Image());
  EXPECT_EQ(setup.m_result[COMPONENT_MAIN], kResultOk);
  EXPECT_TRUE(setup.m_mainProgrammed);
  // The first block on the wire is the top of the image; never more than 8 outstanding.
  EXPECT_EQ(unit.MainFirmware().Receiver().MaxOutstanding(), 8);
  // Comparing the result with the same eight lines checks that each one was logged, in this order.
  EXPECT_EQ(
      LinesAmong({"start main upgrade", "retrieve current user settings", "download boot loader OK",
                  "program OK", "checksum OK", "main upgrade completed successfully",
                  "restore user settings", "restore user settings complete"}),
      (std::vector<wxString>{"start main upgrade", "retrieve current user settings",
                             "download boot loader OK", "program OK", "checksum OK",
                             "main upgrade completed successfully", "restore user settings",
                             "restore user settings complete"}));
  const auto after = LinesAfterLoad();
  // Main.Volume=-35 is one of the seeded settings, so finding it after the load shows the restore
  // wrote the saved values back.
  EXPECT_NE(std::find(after.begin(), after.end(), "Main.Volume=-35"), after.end());

  // The gauge has at least 257 values: 0 first, 99 at index 255 before the last block, and -1 at
  // index 256 to fill the whole bar.
  ASSERT_GE(host.gauge.size(), 257u);
  EXPECT_EQ(host.gauge[0], 0);
  EXPECT_EQ(host.gauge[255], 99);  // before the last block
  EXPECT_EQ(host.gauge[256], -1);  // the whole bar
  EXPECT_EQ(host.labels.front(), "Main Firmware Loaded Successfully");
  EXPECT_EQ(host.labels.back(), "Restoring user settings...");
}

TEST_F(MainProgrammerTest, SettingsBackupLivesFromBeforeTheLoaderUntilItsRestore) {
  const CSettingsBackup backup("Q86", "Q86-0012345");
  // A failed load and Cancel: the backup was written before the loader went out, and stays.
  unit.Modules().SetFault(CSimLoadFault::kNoReadyLine);
  size_t filesAtQuestion = 0;
  host.onAsk = [&] { filesAtQuestion = backup.List().size(); };
  host.answers = {wxCANCEL};
  {
    CMainProgrammer programmer(setup, *transfer);
    EXPECT_EQ(programmer.Run(), ProgrammerOutcome::GiveUp);
  }
  EXPECT_EQ(filesAtQuestion, 1u);
  ASSERT_EQ(backup.List().size(), 1u);
  const wxString first = backup.List()[0];
  EXPECT_TRUE(log.Contains("user settings saved to " + first));
  SettingsMap saved;
  wxString problem;
  ASSERT_TRUE(backup.Load(first, saved, problem)) << problem;
  EXPECT_EQ(saved.at("Main.Volume"), "-35");

  // The next load saves a file of its own, restores the settings and removes only its file:
  // the first one was never restored.
  unit.Modules().SetFault(CSimLoadFault::kNone);
  // Before the second load, the unit must be back on its text piece and the port purged of bytes
  // left from the failed load.
  ASSERT_TRUE(testsupport::WaitFor([&] { return unit.ActivePiece() == CSimPiece::kTextPiece; },
                                   testsupport::kWaitLimit));
  Port().Purge();
  // Clearing the path keeps the second load from treating the first file as a backup offered
  // earlier in the run, which a restore would then leave alone.
  setup.m_settingsBackupPath.clear();
  CMainProgrammer programmer(setup, *transfer);
  EXPECT_EQ(programmer.Run(), ProgrammerOutcome::Next);
  // Only the first file remains: the second load removed its own file after restoring, emptied the
  // path, and never logged removing the first.
  EXPECT_EQ(backup.List(), std::vector<wxString>{first});
  EXPECT_TRUE(setup.m_settingsBackupPath.empty());
  EXPECT_EQ(LinesAmong({"removed " + first}).size(), 0u);
}

// The unit that stops confirming: the load succeeded, the settings did not all go back.
TEST_F(MainProgrammerTest, AnUnconfirmedRestoreKeepsTheBackupAndCountsWhatIsMissing) {
  // Two settings are not confirmed, so the restore is incomplete: the backup stays, its path is
  // kept in setup, and at least 2 of the 763 settings are counted as missing.
  store.DropConfirmation("Main.Volume");
  store.DropConfirmation("Zone2.Mute");
  CMainProgrammer programmer(setup, *transfer);
  EXPECT_EQ(programmer.Run(), ProgrammerOutcome::Next);
  EXPECT_EQ(setup.m_result[COMPONENT_MAIN], kResultOk);
  const CSettingsBackup backup("Q86", "Q86-0012345");
  ASSERT_EQ(backup.List().size(), 1u);
  EXPECT_EQ(setup.m_settingsBackupPath, backup.List()[0]);
  EXPECT_GE(setup.m_settingsNotRestored, 2u);
  EXPECT_TRUE(log.Contains(
      wxString::Format("restore user settings incomplete: %zu of 763 settings not confirmed",
                       setup.m_settingsNotRestored)));
}

// Nothing goes out to the unit before the backup it promised is on disk, or the user said
// to go on without it; a run nobody watches does not go on.
TEST_F(MainProgrammerTest, AFailedSaveAsksBeforeTheLoader) {
  // blocked is an ordinary file, so no "backups" folder can be made under it, and the save fails
  // with "Not a directory".
  const wxString blocked = wxString(testing::TempDir()) + "not-a-folder";
  std::ofstream(blocked.fn_str()) << "x";
  CSettingsBackup::SetFolderForTesting(blocked + "/backups");
  const struct {
    bool automatic;
    int answer;
    bool loads;
  } cases[] = {{false, wxNO, false}, {true, wxYES, false}, {false, wxYES, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.automatic << c.answer);
    setup.m_auto = c.automatic;
    setup.m_result[COMPONENT_MAIN].clear();
    host.questions.clear();
    host.answers = {c.answer};
    testsupport::LogCapture lines;
    CMainProgrammer programmer(setup, *transfer);
    EXPECT_EQ(programmer.Run(), c.loads ? ProgrammerOutcome::Next : ProgrammerOutcome::GiveUp);
    EXPECT_EQ(Received("Main.Upgrade=Boot"), c.loads);
    EXPECT_EQ(setup.m_result[COMPONENT_MAIN], c.loads ? kResultOk : kResultError);
    // The failure line names the file the save tried, built from the model and serial number, and
    // then the reason.
    EXPECT_TRUE(std::any_of(lines.Lines().begin(), lines.Lines().end(), [&](const wxString& l) {
      return l.StartsWith("could not save user settings to " + blocked +
                          "/backups/settings-Q86-Q86-0012345-") &&
             l.EndsWith(".txt: cannot create folder " + blocked + "/backups: Not a directory");
    }));
    if (c.automatic) {
      EXPECT_TRUE(host.questions.empty());
    } else {
      ASSERT_EQ(host.questions.size(), 1u);
      EXPECT_TRUE(host.questions[0].message.StartsWith(
          "The unit's settings could not be saved to " + blocked + "/backups/settings-Q86-"));
      EXPECT_TRUE(
          host.questions[0].message.Contains(": Not a directory.\n\nLoad the main "
                                             "firmware anyway? The settings are then "
                                             "held only in memory until they are "
                                             "restored."));
      EXPECT_EQ(host.questions[0].caption, "User Settings Not Saved");
    }
    EXPECT_TRUE(lines.Contains(c.loads ? "main upgrade goes on without a settings backup"
                                       : "main upgrade not started: user settings not saved"));
    // Runs that load reach the restore; refused runs have still logged the start of the upgrade.
    EXPECT_TRUE(lines.Contains(c.loads ? "restore user settings complete" : "start main upgrade"));
  }
}

// A settings read that was cut off is a failed save: a part of the unit's settings is no
// backup, and nothing goes out unless the user says so.
TEST_F(MainProgrammerTest, ACutSettingsReadIsAFailedSave) {
  // A silent text piece lets 0 of the 763 settings be read; this counts as a failed save, so no
  // backup file is written and the question is asked.
  unit.Text().SetSilent(true);
  host.answers = {wxNO};
  CMainProgrammer programmer(setup, *transfer);
  EXPECT_EQ(programmer.Run(), ProgrammerOutcome::GiveUp);
  EXPECT_EQ(setup.m_result[COMPONENT_MAIN], kResultError);
  EXPECT_FALSE(Received("Main.Upgrade=Boot"));
  EXPECT_TRUE(CSettingsBackup("Q86", "Q86-0012345").List().empty());
  ASSERT_EQ(host.questions.size(), 1u);
  EXPECT_EQ(host.questions[0].message,
            "Only 0 of the unit's 763 settings could be read: the unit stopped answering before "
            "it had sent them all.\n\nLoad the main firmware anyway? The settings that were read "
            "are restored afterwards; the others go back to their defaults.");
}

// A backup offered earlier in the run and not all restored is no file of this load's: this
// load's complete restore removes only what it saved itself, whether or not it could save.
TEST_F(MainProgrammerTest, ACompleteRestoreLeavesAnOfferedBackupAndWhatItSaid) {
  // Each pass writes an offered backup with 467 settings not restored, as if from an earlier load;
  // in one pass this load can save its own backup, in the other it cannot.
  const wxString offered = wxString(testing::TempDir()) + "offered-settings.txt";
  const wxString blocked = wxString(testing::TempDir()) + "not-a-folder-either";
  std::ofstream(blocked.fn_str()) << "x";
  for (const bool saves : {true, false}) {
    SCOPED_TRACE(saves ? "saved" : "not saved");
    std::ofstream(offered.fn_str()) << "kept";
    CSettingsBackup::SetFolderForTesting(saves ? BackupFolder() : blocked + "/backups");
    setup.m_settingsBackupPath = offered;
    setup.m_settingsNotRestored = 467;
    host.answers = {wxYES};
    CMainProgrammer programmer(setup, *transfer);
    EXPECT_EQ(programmer.Run(), ProgrammerOutcome::Next);
    EXPECT_EQ(setup.m_result[COMPONENT_MAIN], kResultOk);
    // The offered file, its path and its count stay untouched, and this load's own backup, if
    // there was one, is gone after its complete restore.
    EXPECT_TRUE(wxFileExists(offered));
    EXPECT_EQ(setup.m_settingsBackupPath, offered);
    EXPECT_EQ(setup.m_settingsNotRestored, 467u);
    EXPECT_TRUE(CSettingsBackup("Q86", "Q86-0012345").List().empty());
    ASSERT_TRUE(testsupport::WaitFor([&] { return unit.ActivePiece() == CSimPiece::kTextPiece; },
                                     testsupport::kWaitLimit));
    Port().Purge();
  }
}

// A load from a file skips the read-out; the backup is still named for the unit.
TEST_F(MainProgrammerTest, AnUnknownSerialNumberIsAskedForTheBackup) {
  // With no serial number known, the programmer reads it from the unit, logs it and names the
  // backup with it, even though the load then fails.
  setup.m_serialNumber.clear();
  unit.Modules().SetFault(CSimLoadFault::kNoReadyLine);
  host.answers = {wxCANCEL};
  CMainProgrammer programmer(setup, *transfer);
  EXPECT_EQ(programmer.Run(), ProgrammerOutcome::GiveUp);
  EXPECT_EQ(setup.m_serialNumber, "Q86-0012345");
  EXPECT_TRUE(log.Contains("serial number: Q86-0012345"));
  EXPECT_EQ(CSettingsBackup("Q86", "Q86-0012345").List().size(), 1u);
}

// Recovery mode and "-fast" load without a settings read; a normal load with redetect reads the
// settings, seen as the "Main?" query, and returns Redetect.
TEST_F(MainProgrammerTest, WhereTheWizardGoesAndWhetherSettingsAreKept) {
  const struct {
    int detectMode;
    bool fast, redetect;
    ProgrammerOutcome target;
    bool settings;
  } cases[] = {
      {DETECT_RECOVERY, false, false, ProgrammerOutcome::Next, false},
      {DETECT_NORMAL, true, false, ProgrammerOutcome::Next, false},
      {DETECT_NORMAL, false, true, ProgrammerOutcome::Redetect, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.detectMode << c.fast << c.redetect);
    setup.m_detectMode = c.detectMode;
    setup.m_fast = c.fast;
    setup.m_redetect = c.redetect;
    const size_t eventsBefore = unit.Transcript().Events().size();
    CMainProgrammer programmer(setup, *transfer);
    EXPECT_EQ(programmer.Run(), c.target);
    EXPECT_EQ(setup.m_result[COMPONENT_MAIN], kResultOk);
    bool groupQuery = false;
    // Only events from this case are scanned, from eventsBefore on, for the settings group query.
    for (size_t i = eventsBefore; i < unit.Transcript().Events().size(); ++i) {
      const CSimEvent event = unit.Transcript().Events()[i];
      if (event.kind == CSimEventKind::kReceivedLine && event.text == "Main?") groupQuery = true;
    }
    EXPECT_EQ(groupQuery, c.settings);
    ASSERT_TRUE(testsupport::WaitFor([&] { return unit.ActivePiece() == CSimPiece::kTextPiece; }));
  }
}

// "-fast" keeps settings out of these runs; each row sets one fault, Cancel answers the
// power-cycle question, and the row's log line and result code are expected.
TEST_F(MainProgrammerTest, FailureRowsAskForAPowerCycle) {
  const struct {
    const char* name;
    std::function<void(CSimUnit&)> fault;
    wxString line;
    const wxChar* result;
  } rows[] = {
      {"boot not acknowledged",
       [](CSimUnit& u) { u.Modules().SetFault(CSimLoadFault::kNoUpgradeOk); },
       "download boot loader error", kResultError},
      {"loader not ready", [](CSimUnit& u) { u.Modules().SetFault(CSimLoadFault::kNoReadyLine); },
       "download boot loader error", kResultError},
      {"block not acknowledged within 10 s",
       [](CSimUnit& u) { u.MainFirmware().Receiver().SetFault(CSimBlockFault::kNoAck, 200); },
       "programming error", kResultProgramError},
      {"block answered wrongly",
       [](CSimUnit& u) { u.MainFirmware().Receiver().SetFault(CSimBlockFault::kWrongAck, 100); },
       "programming error", kResultProgramError},
      {"checksum differs", [](CSimUnit& u) { u.MainFirmware().SetWrongChecksum(true); },
       "checksum error", kResultChecksumError},
  };
  // With "-fast" no settings are read or restored, so each row fails on the load alone.
  setup.m_fast = true;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    row.fault(unit);
    host.answers = {wxCANCEL};
    host.questions.clear();
    testsupport::LogCapture lines;
    CMainProgrammer programmer(setup, *transfer);
    EXPECT_EQ(programmer.Run(), ProgrammerOutcome::GiveUp);
    EXPECT_TRUE(lines.Contains(row.line));
    EXPECT_TRUE(lines.Contains("retry canceled"));
    EXPECT_EQ(setup.m_result[COMPONENT_MAIN], row.result);
    EXPECT_FALSE(setup.m_mainProgrammed);
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0].caption, "Firmware Load Error - Retry?");
    EXPECT_EQ(host.questions[0].style, wxOK | wxCANCEL | wxICON_ERROR);
    // Every fault is cleared and the port purged, so the next row meets only its own fault.
    unit.Modules().SetFault(CSimLoadFault::kNone);
    unit.MainFirmware().Receiver().SetFault(CSimBlockFault::kNone);
    unit.MainFirmware().SetWrongChecksum(false);
    ASSERT_TRUE(testsupport::WaitFor([&] { return unit.ActivePiece() == CSimPiece::kTextPiece; },
                                     testsupport::kWaitLimit));
    Port().Purge();
  }
}

// The wrong checksum is cleared while the question is up, so after OK the retry loads the whole
// image and logs "retry selected".
TEST_F(MainProgrammerTest, RetryAfterPowerCycleTalksToTheFirmwareAgain) {
  setup.m_fast = true;
  unit.MainFirmware().SetWrongChecksum(true);
  host.answers = {wxOK};
  // The wrong checksum goes while the unit is power-cycled.
  host.onAsk = [&] { unit.MainFirmware().SetWrongChecksum(false); };
  CMainProgrammer programmer(setup, *transfer);
  const ProgrammerOutcome target = programmer.Run();
  EXPECT_EQ(target, ProgrammerOutcome::Next);
  EXPECT_EQ(setup.m_result[COMPONENT_MAIN], kResultOk);
  EXPECT_TRUE(log.Contains("retry selected"));
  EXPECT_EQ(unit.MainFirmware().Flash().Bytes(), Image());
}

// With a silent unit the retry finds no answer: it returns false, logs "no response from unit",
// sets Error, and the gauge is only reset to 0.
TEST_F(MainProgrammerTest, NoAnswerAfterPowerCycle) {
  unit.Text().SetSilent(true);
  CMainProgrammer programmer(setup, *transfer);
  EXPECT_FALSE(programmer.RetryAfterPowerCycle());
  EXPECT_TRUE(log.Contains("no response from unit"));
  EXPECT_EQ(setup.m_result[COMPONENT_MAIN], kResultError);
  EXPECT_EQ(host.gauge, std::vector<int>{0});
}

TEST_F(MainProgrammerTest, PreservedHardwareConfigIsPatchedIn) {
  // The flag is cleared once used, and the config read from the unit is logged in hex and kept in
  // setup.m_selected.
  setup.m_preserveConfig = true;
  setup.m_fast = true;
  CMainProgrammer programmer(setup, *transfer);
  ASSERT_TRUE(programmer.RunUpgrade());
  EXPECT_FALSE(setup.m_preserveConfig);
  EXPECT_TRUE(log.Contains("hardware config: 20000001"));
  EXPECT_TRUE(log.Contains("hardware config OK"));
  EXPECT_EQ(setup.m_selected.m_config, 0x20000001u);
  EXPECT_EQ(unit.MainFirmware().Flash().Bytes(), Image());
}

// Two pages stop the transfer after 4 blocks; only the top 2048 bytes are written, so each block
// is 2048 / 4 = 512 bytes, and RunUpgrade fails without setting a result.
TEST_F(MainProgrammerTest, PagesStopTheTransferEarlyWithAWarning) {
  setup.m_fast = true;
  setup.m_pages = 2;
  CMainProgrammer programmer(setup, *transfer);
  EXPECT_FALSE(programmer.RunUpgrade());
  EXPECT_TRUE(
      log.Contains("warning: pages option 2: the transfer stops after 4 blocks and "
                   "leaves the unit without complete main firmware"));
  EXPECT_TRUE(setup.m_result[COMPONENT_MAIN].empty());
  // All erased but the top 2 KiB.
  ASSERT_TRUE(
      testsupport::WaitFor([&] { return unit.MainFirmware().Receiver().BlocksReceived() == 4; }));
  const std::string flash = unit.MainFirmware().Flash().Bytes();
  // Blocks go out from the top of the image, so the top 2 KiB match the image and the 2 KiB below
  // them are still erased to 0xFF.
  EXPECT_EQ(flash.substr(kImageBytes - 2048), Image().substr(kImageBytes - 2048));
  EXPECT_EQ(flash.substr(kImageBytes - 4096, 2048), std::string(2048, '\xFF'));
}

// Copies a built-in blob into a string for the simulated chip.
std::string Builtin(BuiltinId id) {
  const BuiltinBlob blob = GetBuiltin(id);
  return AsString(blob.data, blob.size);
}

// A unit that sits in its Renesas boot loader, holding the main microcontroller's ID code
// and expecting the built-in RAM program.
class BootLoaderTest : public MainProgrammerTest {
 protected:
  // The chip is given the same built-in ID code and RAM program the programmer sends, so a
  // matching load is accepted; the wait makes sure the boot loader is active before the test goes
  // on.
  std::shared_ptr<CSimBootLoader> EnterBootLoader() {
    auto chip = unit.StartBootLoader();
    chip->SetIdCode(Builtin(BuiltinId::mcu_id_code));
    chip->SetRamProgram(Builtin(BuiltinId::mcu_ram_program));
    EXPECT_TRUE(
        testsupport::WaitFor([&] { return unit.ActivePiece() == CSimBootLoader::kPieceName; }));
    return chip;
  }
  // The chip keeps its state until the unit is switched off, so the next case starts afresh.
  void PowerOff() {
    unit.SwitchTo(CSimPiece::kTextPiece);
    ASSERT_TRUE(testsupport::WaitFor([&] { return unit.ActivePiece() == CSimPiece::kTextPiece; }));
    Port().SetBaudRate(programmertest::kUnitBaud);
    Port().Purge();
  }
};

TEST_F(BootLoaderTest, UnitFoundInBootLoaderIsRecovered) {
  auto chip = EnterBootLoader();
  setup.m_detectMode = DETECT_BOOT_LOADER;
  CMainProgrammer programmer(setup, *transfer);
  ASSERT_TRUE(programmer.SyncBootLoader());
  EXPECT_EQ(programmer.Run(), ProgrammerOutcome::Next);
  EXPECT_EQ(unit.MainFirmware().Flash().Bytes(), Image());
  EXPECT_EQ(setup.m_result[COMPONENT_MAIN], kResultOk);
  EXPECT_TRUE(chip->IsIdVerified());
  // "retrieve current user settings" is among the lines looked for but not among those expected,
  // so a recovery from the boot loader reads no settings.
  EXPECT_EQ(
      LinesAmong({"synced with Renesas boot loader", "start main recover",
                  "Renesas boot loader version: VER.2.01", "download boot loader OK",
                  "main upgrade completed successfully", "retrieve current user settings"}),
      (std::vector<wxString>{"synced with Renesas boot loader", "start main recover",
                             "Renesas boot loader version: VER.2.01", "download boot loader OK",
                             "main upgrade completed successfully"}));
  // GarbageBytes counts bytes the chip could not make sense of; none are expected.
  EXPECT_EQ(chip->GarbageBytes(), 0u);
}

// Four faults fail the load with Error; a boot loader that gives no version is only logged, and
// the load still ends with Program OK.
TEST_F(BootLoaderTest, FailureRowsOfTheBootLoaderPath) {
  const struct {
    CSimBootFault fault;
    wxString line;
    const wxChar* result;
  } rows[] = {
      {CSimBootFault::kNoBaudEcho, "error setting boot loader to 57600", kResultError},
      {CSimBootFault::kIdNotVerified, "read invalid boot loader status: 80 04", kResultError},
      {CSimBootFault::kBadStatus, "read invalid boot loader status: 00 0C", kResultError},
      {CSimBootFault::kNoReadyLine, "download boot loader error", kResultError},
      {CSimBootFault::kNoVersion, "could not determine Renesas boot loader version", kResultOk},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    auto chip = EnterBootLoader();
    chip->SetFault(row.fault);
    CMainProgrammer programmer(setup, *transfer);
    ASSERT_TRUE(programmer.SyncBootLoader());
    testsupport::LogCapture lines;
    // ProgramViaBootLoader returns true only for the row whose result is kResultOk.
    EXPECT_EQ(programmer.ProgramViaBootLoader(), row.result == kResultOk);
    EXPECT_TRUE(lines.Contains(row.line));
    EXPECT_EQ(setup.m_result[COMPONENT_MAIN], row.result);
    PowerOff();
  }
}

TEST_F(BootLoaderTest, SyncWantsExactlyTwoStatusBytesWithReady) {
  // Each status is given with an explicit length because it may hold NUL bytes; none of these
  // three is accepted.
  for (const std::string& status :
       {std::string("\x80\x00\x00", 3), std::string("\x00\x00", 2), std::string("\x80", 1)}) {
    auto chip = EnterBootLoader();
    chip->SetStatusBytes(status);
    CMainProgrammer programmer(setup, *transfer);
    EXPECT_FALSE(programmer.SyncBootLoader());
    // The programmer reads the status twice before SyncBootLoader gives up.
    EXPECT_EQ(chip->StatusReads(), 2);  // two attempts
    PowerOff();
  }
}

// During the question the checksum fault is cleared and the unit is put in its boot loader, so the
// retry has to sync with the boot loader and recover through it.
TEST_F(BootLoaderTest, PowerCycleAfterAFailedNormalLoadFindsTheBootLoader) {
  setup.m_fast = true;
  unit.MainFirmware().SetWrongChecksum(true);
  host.answers = {wxOK};
  // The interrupted load leaves the unit without firmware: it comes up in its boot loader.
  host.onAsk = [&] {
    unit.MainFirmware().SetWrongChecksum(false);
    EnterBootLoader();
  };
  CMainProgrammer programmer(setup, *transfer);
  EXPECT_EQ(programmer.Run(), ProgrammerOutcome::Next);
  EXPECT_EQ(setup.m_result[COMPONENT_MAIN], kResultOk);
  EXPECT_TRUE(log.Contains("synced with Renesas boot loader"));
  EXPECT_EQ(unit.MainFirmware().Flash().Bytes(), Image());
}

}  // namespace
