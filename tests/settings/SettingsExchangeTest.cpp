// Retrieving and restoring the user settings over a pseudo-terminal against the
// simulated unit: what the loader keeps, what it sends back and in which order, what
// it logs, and how it copes with a silent, forgetful or vanished unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "serial/ComPort.h"
#include "settings/SettingsTable.h"
#include "settings/UnitSettings.h"
#include "sim/SimSettingsStore.h"
#include "sim/SimUnit.h"
#include "support/WaitFor.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTextBaud = 115200;
constexpr const char* kRetrieveLog = "retrieve current user settings";

// A unit that holds every setting at its default, as after a firmware load.
class SettingsExchangeTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(unit.IsOk()) << unit.Error();
    SeedDefaults();
    ASSERT_TRUE(port.Open(unit.SlavePath(), kTextBaud));
  }

  void SeedDefaults() {
    for (const SettingDefault& row : SettingsTable())
      store.Seed(row.key.ToStdString(), row.value.ToStdString());
  }

  void Seed(const std::vector<std::pair<std::string, std::string>>& pairs) {
    for (const auto& [key, value] : pairs) store.Seed(key, value);
  }

  // The set commands the unit received, without the room-correction unlocks.
  std::vector<std::string> ReceivedSettings() const {
    std::vector<std::string> lines;
    for (const std::string& line : unit.Transcript().Texts(CSimEventKind::kReceivedLine)) {
      if (line.find('=') != std::string::npos && line != "Audyssey.Upgrade=Yes")
        lines.push_back(line);
    }
    return lines;
  }

  CSimUnit unit;
  CSimSettingsStore store{unit.Text()};
  CComPort port;
};

struct RetrieveCase {
  const char* version;
  int dspChoice;
  bool logSettings;
  const char* source10VideoFormat;  // what m_extra holds afterwards
  const char* audysseyLevelLeft;    // what m_values holds afterwards
};

class RetrieveTest : public SettingsExchangeTest,
                     public testing::WithParamInterface<RetrieveCase> {};

TEST_P(RetrieveTest, KeepsReportedValuesWithTheirConversions) {
  const RetrieveCase& c = GetParam();
  Seed({{"Main.Volume", "-35"},
        {"Main.Foo", "1"},
        {"Main.Speaker.Back.Config1", "0"},
        {"Main.Speaker.Back.Config2", "Large"},
        {"Preset2.Speaker.Back.Config1", "1"},
        {"Preset2.Speaker.Back.Config2", "Large"},
        {"Audyssey.Speaker.Back.Config1", "Unknown"},
        {"Audyssey.Speaker.Back.Config2", "Large"},
        {"Audyssey.Level.Left", "-1.5"},
        {"Source10.VideoFormat", "HDMI"},
        {"Terminal.Baud", "115200"}});

  LogCapture log;
  CUnitSettings settings;
  settings.Retrieve(port, c.version, c.dspChoice, c.logSettings);

  const SettingsMap& values = settings.GetValues();
  const SettingsMap& extra = settings.GetExtra();
  EXPECT_EQ(values.size(), 763u);
  EXPECT_EQ(values.at("Main.Volume"), "-35");
  EXPECT_EQ(values.at("Main.Speaker.Back.Config"), "Off");
  EXPECT_EQ(values.at("Main.Speaker.Back.Mode"), "Stereo");
  EXPECT_EQ(values.at("Preset2.Speaker.Back.Config"), "Large");
  EXPECT_EQ(values.at("Preset2.Speaker.Back.Mode"), "Mono");
  EXPECT_EQ(values.at("Audyssey.Speaker.Back.Config"), "Unknown");
  EXPECT_EQ(values.at("Audyssey.Speaker.Back.Mode"), "Unknown");
  EXPECT_EQ(values.at("Audyssey.Level.Left"), c.audysseyLevelLeft);
  EXPECT_EQ(values.at("Audyssey.Level.Right"), "Unknown");
  EXPECT_EQ(extra.at("Main.Foo"), "1");
  EXPECT_EQ(extra.at("Source10.VideoFormat"), c.source10VideoFormat);
  EXPECT_EQ(extra.at("Terminal.Baud"), "115200");
  EXPECT_EQ(extra.at("Main.Speaker.Back.Config1"), "0");

  // One write carries all 24 group queries; once the answer has fallen silent, the model
  // query tells a unit that has finished from one that was cut off.
  EXPECT_EQ(unit.Transcript().ReceivedBytes(),
            "\rMain?\rZone2?\rZone3?\rZone4?\rSource1?\rSource2?\rSource3?\rSource4?\r"
            "Source5?\rSource6?\rSource7?\rSource8?\rSource9?\rSource10?\rPreset1?\r"
            "Preset2?\rPreset3?\rPreset4?\rPreset5?\rAudyssey?\rDirac?\rTuner?\riPod?\r"
            "Terminal?\r\r\rMain.Model?\r");

  const std::vector<wxString> messages = log.Messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front(), kRetrieveLog);
  const auto logged = [&](const wxString& line) {
    return std::find(messages.begin(), messages.end(), line) != messages.end();
  };
  if (c.logSettings) {
    EXPECT_TRUE(logged("Main.Volume=-35"));
    EXPECT_TRUE(logged("Main.Foo=1"));
    EXPECT_TRUE(logged(wxString("Source10.VideoFormat=") + c.source10VideoFormat));
    EXPECT_FALSE(logged("Main.Mute=Off"));  // reported at its default: nothing to say
  } else {
    EXPECT_EQ(messages.size(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(VersionsAndDsp, RetrieveTest,
                         testing::Values(RetrieveCase{"v1.36", 0, true, "Tuner", "-1.5"},
                                         RetrieveCase{"v1.37", 1, false, "HDMI", "Unknown"},
                                         RetrieveCase{"v2.00", 0, false, "HDMI", "-1.5"},
                                         RetrieveCase{"", 1, true, "Tuner", "Unknown"}));

// The answer has no end mark: silence ends it, and only a unit that then still answers has
// finished. A silent unit, one whose line goes while it sends and one that stops mid-line
// all leave a read that is no backup, and whose restore sends no default in place of a
// value the unit never got to send.
TEST_F(SettingsExchangeTest, AnAnswerThatWasNotWholeIsNoBackupAndRestoresOnlyWhatCame) {
  const struct {
    const char* name;
    std::function<void(CSimUnit&)> fault;
    size_t maxReported;  // table keys the unit can have sent
  } cases[] = {
      {"silent", [](CSimUnit& u) { u.Text().SetSilent(true); }, 0},
      // On the sixth group query, after Main, the three zones and Source1, the line goes.
      {"hung up", [](CSimUnit& u) { u.Text().SetHangUpAfterLines(6); }, 114 + 5 + 3 + 3 + 11},
  };
  for (const auto& c : cases) {
    CSimUnit faulty;
    ASSERT_TRUE(faulty.IsOk()) << faulty.Error();
    CSimSettingsStore faultyStore{faulty.Text()};
    for (const SettingDefault& row : SettingsTable())
      faultyStore.Seed(row.key.ToStdString(), row.value.ToStdString() + "7");
    CComPort faultyPort;
    ASSERT_TRUE(faultyPort.Open(faulty.SlavePath(), kTextBaud));
    c.fault(faulty);

    LogCapture log;
    CUnitSettings settings;
    EXPECT_EQ(settings.Retrieve(faultyPort, "v2.00", 0, false), SettingsRead::kCut) << c.name;
    EXPECT_TRUE(log.Messages().back().StartsWith(
        "retrieve user settings failed: the unit stopped answering after "))
        << c.name << ": " << log.Messages().back();

    // The unit, later, with what it held: the restore touches only what was read.
    store.Seed("Preset1.Bass", "3.0");
    const size_t sentBefore = ReceivedSettings().size();
    const SettingsRestoreOutcome outcome = settings.Restore(port, SettingsProgress(), false);
    const size_t sent = ReceivedSettings().size() - sentBefore;
    EXPECT_LE(sent, c.maxReported) << c.name;
    EXPECT_EQ(sent, settings.ReportedCount()) << c.name;
    // Those never read are not restored: the summary says so.
    EXPECT_EQ(outcome.total, 763u) << c.name;
    EXPECT_EQ(outcome.unconfirmed, 763u - sent) << c.name;
    EXPECT_EQ(store.Value("Preset1.Bass"), "3.0") << c.name;
  }
}

// A unit that never falls silent ends the retrieval all the same, and says so.
TEST_F(SettingsExchangeTest, ChatteringUnitEndsTheRetrievalAsFailed) {
  unit.Text().SetNoiseInterval(std::chrono::milliseconds(300));
  CUnitSettings settings;
  constexpr int kLimitMs = 2000;
  settings.SetRetrieveLimitForTesting(kLimitMs);
  LogCapture log;
  EXPECT_EQ(settings.Retrieve(port, "v2.00", 0, false), SettingsRead::kEndless);
  const std::vector<wxString> messages = log.Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_TRUE(
      messages[1].StartsWith("retrieve user settings failed: the unit was still sending "
                             "after "))
      << messages[1];
  EXPECT_EQ(settings.GetValues().at("Main.Volume"), "-20");
}

TEST_F(SettingsExchangeTest, AStopRequestEndsTheRetrieval) {
  CUnitSettings settings;
  int lines = 0;
  EXPECT_EQ(settings.Retrieve(port, "v2.00", 0, false, [&] { return ++lines == 10; }),
            SettingsRead::kStopped);
  EXPECT_EQ(lines, 10);
}

// Every setting changed on the unit, one of them holding bytes above 0x7F; the unit
// then forgets them (new firmware) and gets them back.
TEST_F(SettingsExchangeTest, RoundTripRestoresWhatWasRetrieved) {
  const std::string highBytes = "Caf\xE9 \x80\xFF";
  std::map<std::string, std::string> changed;
  for (const SettingDefault& row : SettingsTable())
    changed[row.key.ToStdString()] = row.value.ToStdString() + "7";
  changed["Main.Volume"] = "-35";
  changed["Source1.Name"] = highBytes;
  for (const auto& [key, value] : changed) store.Seed(key, value);
  Seed({{"Main.Foo", "1"},
        {"Main.Speaker.Back.Config1", "1"},
        {"Main.Speaker.Back.Config2", "Large"}});
  changed["Main.Speaker.Back.Config"] = "Large";
  changed["Main.Speaker.Back.Mode"] = "Mono";

  CUnitSettings settings;
  EXPECT_EQ(settings.Retrieve(port, "v2.00", 0, false), SettingsRead::kWhole);
  wxString widened = "Caf";
  for (wchar_t code : {0xFFE9, 0x20, 0xFF80, 0xFFFF}) widened += wxUniChar(code);
  EXPECT_EQ(settings.GetValues().at("Source1.Name"), widened);
  EXPECT_EQ(settings.GetValues().at("Main.Volume"), "-35");

  SeedDefaults();
  store.Seed("Main.Foo", "2");
  const size_t receivedBefore = ReceivedSettings().size();
  std::vector<int> progress;
  LogCapture log;
  settings.Restore(
      port, [&](int percent) { progress.push_back(percent); }, false);

  for (const auto& [key, value] : changed) EXPECT_EQ(store.Value(key), value) << key;
  EXPECT_EQ(store.Value("Main.Foo"), "2");  // unknown keys are never sent
  EXPECT_EQ(log.Messages(),
            (std::vector<wxString>{"restore user settings", "restore user settings complete"}));

  // Key order: the room-correction store first, each write after its own unlock.
  std::vector<std::string> sent = ReceivedSettings();
  sent.erase(sent.begin(), sent.begin() + receivedBefore);
  ASSERT_EQ(sent.size(), 763u);
  EXPECT_EQ(sent.front().rfind("Audyssey.", 0), 0u);
  EXPECT_EQ(sent.back().rfind("iPod.", 0), 0u);
  std::vector<std::string> keys;
  for (const std::string& line : sent) keys.push_back(line.substr(0, line.find('=')));
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  EXPECT_NE(std::find(sent.begin(), sent.end(), "Main.Volume=-35"), sent.end());
  EXPECT_EQ(store.UnlockCount(), 40);
  EXPECT_EQ(store.RefusedWrites(), 0);

  ASSERT_EQ(progress.size(), 763u);
  EXPECT_EQ(progress.front(), 0);
  EXPECT_EQ(progress.back(), 100);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

TEST_F(SettingsExchangeTest, UnconfirmedSettingIsLoggedOnlyWhenAsked) {
  store.DropConfirmation("Main.Volume");
  store.DropConfirmation("Audyssey.Level.Sub");
  for (bool logSettings : {false, true}) {
    CUnitSettings settings;
    settings.StoreLine("Main.Volume=-35", false);
    LogCapture log;
    const SettingsRestoreOutcome outcome = settings.Restore(port, SettingsProgress(), logSettings);
    EXPECT_FALSE(outcome.Complete());
    EXPECT_GE(outcome.unconfirmed, 2u);
    EXPECT_EQ(outcome.total, 763u);
    const std::vector<wxString> messages = log.Messages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages.front(), "restore user settings");
    EXPECT_EQ(
        messages.back(),
        wxString::Format("restore user settings incomplete: %zu of 763 settings not confirmed",
                         outcome.unconfirmed));
    if (logSettings) {
      // In key order. A loaded machine may let a few confirmations come late and be
      // logged as well; logging every command would give hundreds of lines.
      const auto audyssey =
          std::find(messages.begin(), messages.end(), "Audyssey.Level.Sub=Unknown");
      EXPECT_NE(std::find(audyssey, messages.end(), "Main.Volume=-35"), messages.end());
      EXPECT_LT(messages.size(), 20u);
    } else {
      EXPECT_EQ(messages.size(), 2u);
    }
    EXPECT_EQ(store.Value("Main.Volume"), "-35");  // stored all the same
  }
}

// A setting is confirmed by the unit writing back its key (in any case) with the value sent,
// and still holding it when the settings are read back: neither a line that only repeats the
// command nor the key with another value will do.
TEST_F(SettingsExchangeTest, OnlyAValueTheUnitKeepsConfirms) {
  unit.Text().SetUpperCaseKeys(true);
  unit.Text().SetCommandHook("Main.Volume", [](CSimLink& link, const std::string& value) {
    link.Send("\rMain.Volume=" + value + "\r");  // repeated, not kept
    return true;
  });
  unit.Text().SetCommandHook("Main.Bass", [](CSimLink& link, const std::string&) {
    link.Send("\rMAIN.BASS=0.0\r");
    return true;
  });
  CUnitSettings settings;
  settings.StoreLine("Main.Volume=-35", false);
  settings.StoreLine("Main.Bass=3.0", false);
  settings.StoreLine("Main.Treble=2.0", false);
  LogCapture log;
  const SettingsRestoreOutcome outcome = settings.Restore(port, SettingsProgress(), true);
  EXPECT_EQ(outcome.unconfirmed, 2u);
  EXPECT_EQ(store.Value("Main.Treble"), "2.0");
  const std::vector<wxString> messages = log.Messages();
  const auto logged = [&](const wxString& line) {
    return std::find(messages.begin(), messages.end(), line) != messages.end();
  };
  EXPECT_TRUE(logged("Main.Bass=3.0"));
  EXPECT_TRUE(logged("MAIN.VOLUME=-20"));
  EXPECT_TRUE(logged("restore user settings: the unit reports 1 of them with other values"));
  EXPECT_EQ(messages.back(), "restore user settings incomplete: 2 of 763 settings not confirmed");
}

// A unit that stops answering in the middle of a restore is asked whether it is still there
// once a run of settings brought no line at all, instead of costing every one its time-out.
TEST_F(SettingsExchangeTest, AUnitThatFellSilentEndsTheRestore) {
  unit.Text().SetSilent(true);
  LogCapture log;
  const SettingsRestoreOutcome outcome = CUnitSettings().Restore(port, SettingsProgress(), false);
  EXPECT_EQ(outcome.unconfirmed, 763u);
  EXPECT_EQ(ReceivedSettings().size(), static_cast<size_t>(CUnitSettings::kSilentKeysBeforeCheck));
  const std::vector<wxString> messages = log.Messages();
  EXPECT_NE(std::find(messages.begin(), messages.end(),
                      "restore user settings failed: the unit stopped answering"),
            messages.end());
}

// Closing the program stops a restore between two settings; what was not sent stays
// unconfirmed, and so does the file that holds it.
TEST_F(SettingsExchangeTest, AStopRequestEndsTheRestore) {
  int asked = 0;
  LogCapture log;
  const SettingsRestoreOutcome outcome =
      CUnitSettings().Restore(port, SettingsProgress(), false, [&] { return ++asked > 10; });
  EXPECT_EQ(ReceivedSettings().size(), 10u);
  EXPECT_GE(outcome.unconfirmed, 753u);
  const std::vector<wxString> messages = log.Messages();
  EXPECT_NE(std::find(messages.begin(), messages.end(), "restore user settings stopped"),
            messages.end());
}

TEST_F(SettingsExchangeTest, VanishedUnitEndsTheRestoreWithoutClaimingSuccess) {
  unit.HangUp();
  ASSERT_TRUE(unit.Transcript().WaitForCount(CSimEventKind::kHangUp, 1, testsupport::kWaitLimit));
  // The transcript has the hang-up just before the line closes.
  ASSERT_TRUE(testsupport::WaitFor([this] { return unit.IsLineClosed(); }));
  LogCapture log;
  std::vector<int> progress;
  const SettingsRestoreOutcome outcome = CUnitSettings().Restore(
      port, [&](int percent) { progress.push_back(percent); }, true);
  EXPECT_EQ(outcome.unconfirmed, 763u);
  // The port says once that its device went; the restore then ends at once.
  EXPECT_EQ(log.Messages(),
            (std::vector<wxString>{"restore user settings",
                                   "the adapter on " + port.GetPortName() + " was disconnected",
                                   "restore user settings failed: cannot write to the port",
                                   "restore user settings incomplete: 763 of 763 settings not "
                                   "confirmed"}));
  EXPECT_EQ(progress.size(), 1u);
}

}  // namespace
