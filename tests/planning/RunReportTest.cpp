// The run report and history: the record's fields for a good and a failed run, how a run
// ended, what a run did not learn, a report file that cannot be written, the history across
// runs, text that is not valid Unicode and the time's offset; what was written is read back as
// JSON.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/filename.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "planning/RunReport.h"
#include "planning/UpgradeSetup.h"
#include "run/LoaderVersion.h"
#include "settings/SettingsBackup.h"
#include "support/LogCapture.h"

namespace {

using nlohmann::json;
using testsupport::LogCapture;
using namespace std::chrono_literals;

std::string ReadFile(const wxString& path) {
  std::ifstream in(path.fn_str(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<json> HistoryLines(const wxString& folder) {
  std::vector<json> lines;
  std::istringstream in(ReadFile(folder + "/history.jsonl"));
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  return lines;
}

// The report and history of setup's run, a good one; the message on failure is not looked at.
bool WriteReport(const CUpgradeSetup& setup) {
  wxString message;
  return WriteRunReport(setup, RunOutcome::Programmed, 0, message);
}

// Sets kind's time to seconds, as its programmer would over that long.
void Took(CUpgradeSetup& setup, int kind, std::chrono::milliseconds time) {
  CUpgradeSetup::ComponentTiming& timing = setup.m_timing[kind];
  timing.started = CUpgradeSetup::Clock::now();
  timing.finished = timing.started + time;
  timing.hasStarted = timing.hasFinished = true;
}

// A unit found normally on a port, with its versions and the catalogue's.
void FindUnit(CUpgradeSetup& s) {
  s.m_portName = "/dev/ttyUSB0";
  s.m_unitFound = true;
  s.m_unit.SetModel("Q86");
  s.m_unit.m_buildKey = "Q86-ZP41";
  s.m_unit.m_config = 0x7010A0B3;
  s.m_configRead = true;
  s.m_serialNumber = "SN 004711";
  s.m_unit.m_versions[VERSION_MAIN] = "1.20";
  s.m_unit.m_versions[VERSION_DSP] = "2.01";
  s.m_unit.m_versions[VERSION_VIDEO] = "9.99";
  s.m_unit.m_versions[VERSION_VIDEO_MCU] = "3.00";
  s.m_unit.m_versions[VERSION_VIDEO_VXP] = "4.00";
  s.m_unit.m_versions[VERSION_LUMORA] = "v5";
  s.m_selected = s.m_unit;
  s.m_selected.m_choice[CHOICE_VIDEO] = VIDEO_ZP41;
  s.m_selected.m_versions[VERSION_MAIN] = "1.30";
  s.m_selected.m_versions[VERSION_DSP] = "2.02";
  s.m_selected.m_versions[VERSION_VIDEO_MCU] = "3.10";
  s.m_selected.m_versions[VERSION_VIDEO_VXP] = "4.10";
  s.m_selected.m_versions[VERSION_LUMORA] = "v6";
}

class RunReportTest : public testing::Test {
 protected:
  void SetUp() override {
    m_folder = wxString(testing::TempDir()) + "run-report-" +
               testing::UnitTest::GetInstance()->current_test_info()->name();
    wxFileName::Rmdir(m_folder, wxPATH_RMDIR_RECURSIVE);
    CSettingsBackup::SetFolderForTesting(m_folder + "/data");
    wxFileName::Mkdir(m_folder);
    FindUnit(m_setup);
  }
  void TearDown() override { CSettingsBackup::SetFolderForTesting(wxString()); }

  wxString HistoryFolder() const { return m_folder + "/data"; }

  wxString m_folder;
  CUpgradeSetup m_setup;
};

TEST_F(RunReportTest, GoodAndFailedRuns) {
  struct Case {
    const char* name;
    std::function<void(CUpgradeSetup&)> run;
    RunOutcome outcome;
    int exitStatus;
    const char* outcomeName;
    json modules;
    json backup;
    size_t notRestored;
  };
  const Case cases[] = {
      {"good",
       [](CUpgradeSetup& s) {
         s.m_load[COMPONENT_MAIN] = s.m_load[COMPONENT_DSP] = true;
         s.m_result[COMPONENT_MAIN] = s.m_result[COMPONENT_DSP] = "Program OK";
         Took(s, COMPONENT_MAIN, 95250ms);
         Took(s, COMPONENT_DSP, 12ms);
       },
       RunOutcome::Programmed, 0, "programmed",
       json::parse(R"([
         {"component": "Main", "version_before": "1.20", "version_loaded": "1.30",
          "result": "Program OK", "outcome": "programmed", "seconds": 95.25},
         {"component": "DSP", "version_before": "2.01", "version_loaded": "2.02",
          "result": "Program OK", "outcome": "programmed", "seconds": 0.012}])"),
       nullptr, 0},
      // The video MCU's version is its own slot on a ZP41; a module the run stopped before
      // has no result and no time; one whose programmer started and never ended has no time.
      // Only a module loaded has a version loaded. A ZP41 carries no Lumora card, so its
      // versions are not shown whatever the unit said.
      {"failed",
       [](CUpgradeSetup& s) {
         for (int kind : {COMPONENT_MAIN, COMPONENT_VIDEO1, COMPONENT_VIDEO2, COMPONENT_LUMORA}) {
           s.m_load[kind] = true;
         }
         s.m_result[COMPONENT_MAIN] = "Program OK";
         s.m_result[COMPONENT_VIDEO1] = "Checksum Error";
         Took(s, COMPONENT_MAIN, 2s);
         Took(s, COMPONENT_VIDEO1, 1500ms);
         s.m_timing[COMPONENT_LUMORA].hasStarted = true;
         s.m_settingsBackupPath = "/home/u/settings-Q86-SN_004711-20261213-223800.txt";
         s.m_settingsNotRestored = 3;
       },
       RunOutcome::Failed, 1, "failed",
       json::parse(R"([
         {"component": "Main", "version_before": "1.20", "version_loaded": "1.30",
          "result": "Program OK", "outcome": "programmed", "seconds": 2.0},
         {"component": "Video MCU", "version_before": "3.00", "version_loaded": null,
          "result": "Checksum Error", "outcome": "failed", "seconds": 1.5},
         {"component": "Video VXP", "version_before": "4.00", "version_loaded": null,
          "result": "", "outcome": null, "seconds": null},
         {"component": "Lumora/OSD", "version_before": null, "version_loaded": null,
          "result": "", "outcome": null, "seconds": null}])"),
       "/home/u/settings-Q86-SN_004711-20261213-223800.txt", 3},
      // Ctrl-C in the middle of the video MCU's load: that load was cancelled, not failed, and
      // the run says so with the console's status for it.
      {"stopped",
       [](CUpgradeSetup& s) {
         s.m_load[COMPONENT_VIDEO1] = true;
         s.m_result[COMPONENT_VIDEO1] = "Stopped";
         Took(s, COMPONENT_VIDEO1, 250ms);
       },
       RunOutcome::Cancelled, 4, "cancelled",
       json::parse(R"([
         {"component": "Video MCU", "version_before": "3.00", "version_loaded": null,
          "result": "Stopped", "outcome": "cancelled", "seconds": 0.25}])"),
       nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CUpgradeSetup& setup = m_setup;
    setup.StartRun();
    for (int kind = 0; kind < COMPONENT_COUNT; ++kind) {
      setup.m_load[kind] = false;
      setup.m_result[kind].clear();
    }
    setup.m_settingsBackupPath.clear();
    setup.m_settingsNotRestored = 0;
    c.run(setup);
    setup.m_reportPath = m_folder + "/" + c.name + ".json";
    const std::string before =
        std::string(setup.m_runStarted.Format("%Y-%m-%dT%H:%M:%S").utf8_str());

    LogCapture log;
    wxString message;
    ASSERT_TRUE(WriteRunReport(setup, c.outcome, c.exitStatus, message));
    EXPECT_EQ(message, "");
    EXPECT_EQ(log.Lines(),
              (std::vector<wxString>{"run report written to " + setup.m_reportPath,
                                     "run added to " + HistoryFolder() + "/history.jsonl"}));

    const json report = json::parse(ReadFile(setup.m_reportPath));
    EXPECT_EQ(report["loader_version"], LoaderVersion().ToStdString());
    EXPECT_EQ(report["loader_build"], LoaderBuildId().ToStdString());
    EXPECT_EQ(report["start"].get<std::string>().substr(0, 19), before);
    EXPECT_GE(report["end"].get<std::string>(), report["start"].get<std::string>());
    EXPECT_EQ(report["outcome"], c.outcomeName);
    EXPECT_EQ(report["exit_status"], c.exitStatus);
    EXPECT_EQ(report["port"], "/dev/ttyUSB0");
    EXPECT_EQ(report["model"], "Q86");
    EXPECT_EQ(report["build_key"], "Q86-ZP41");
    EXPECT_EQ(report["serial_number"], "SN 004711");
    EXPECT_EQ(report["config"], "7010A0B3");
    EXPECT_EQ(report["detect_mode"], "normal");
    EXPECT_EQ(report["from_file"], false);
    EXPECT_EQ(report["modules"], c.modules);
    EXPECT_EQ(report["settings_backup"], c.backup);
    EXPECT_EQ(report["settings_not_restored"], c.notRestored);
    // The history holds the same record on one line.
    EXPECT_EQ(HistoryLines(HistoryFolder()).back(), report);
  }
}

// A program-from-file run in the boot loader: no catalogue version, the mode named.
TEST_F(RunReportTest, FromFileInTheBootLoader) {
  m_setup.m_fromFile = true;
  m_setup.m_detectMode = DETECT_BOOT_LOADER;
  m_setup.m_load[COMPONENT_MAIN] = true;
  m_setup.m_result[COMPONENT_MAIN] = "Error";
  ASSERT_TRUE(WriteReport(m_setup));
  const json record = HistoryLines(HistoryFolder()).at(0);
  EXPECT_EQ(record["detect_mode"], "boot loader");
  EXPECT_EQ(record["from_file"], true);
  EXPECT_EQ(record["modules"][0]["version_loaded"], nullptr);
  EXPECT_EQ(record["modules"][0]["result"], "Error");
}

// A field the run did not learn is null, not a value that reads like one the unit gave.
TEST_F(RunReportTest, WhatTheRunDidNotLearnIsNull) {
  struct Case {
    const char* name;
    std::function<void(CUpgradeSetup&)> run;
    json expected;  // the record's fields that differ from the unit the fixture found
  };
  const Case cases[] = {
      // Ctrl-C while the ports were searched: only the port given is known.
      {"stopped in the port search",
       [](CUpgradeSetup& s) {
         s.ResetState();
         s.m_portName.clear();
         s.m_forcedPort = "/dev/ttyUSB3";
       },
       json::parse(R"({"port": "/dev/ttyUSB3", "model": null, "build_key": null,
                       "serial_number": null, "config": null, "detect_mode": null})")},
      // Program-from-file mode reads only the main firmware's version.
      {"from a file",
       [](CUpgradeSetup& s) {
         s.ResetState();
         s.m_unitFound = true;
         s.m_fromFile = true;
         s.m_unit.SetModel("Q86");
         s.m_unit.m_versions[VERSION_MAIN] = "1.20";
         s.m_selected = s.m_unit;
         s.m_load[COMPONENT_MAIN] = s.m_load[COMPONENT_LCD] = true;
         s.m_result[COMPONENT_MAIN] = s.m_result[COMPONENT_LCD] = "Program OK";
       },
       json::parse(R"({"build_key": null, "serial_number": null, "config": null,
                       "modules": [
         {"component": "Main", "version_before": "1.20", "version_loaded": null,
          "result": "Program OK", "outcome": "programmed", "seconds": null},
         {"component": "LCD", "version_before": null, "version_loaded": null,
          "result": "Program OK", "outcome": "programmed", "seconds": null}]})")},
      // A unit that named no build the loader knows: the build it was taken for is a guess.
      {"build assumed", [](CUpgradeSetup& s) { s.m_buildAssumed = true; },
       json::parse(R"({"build_key": null})")},
      // The boot loader tells no configuration word.
      {"boot loader",
       [](CUpgradeSetup& s) {
         s.m_detectMode = DETECT_BOOT_LOADER;
         s.m_configRead = false;
       },
       json::parse(R"({"config": null, "detect_mode": "boot loader"})")},
  };
  const json found = {{"port", "/dev/ttyUSB0"},     {"model", "Q86"},
                      {"build_key", "Q86-ZP41"},    {"serial_number", "SN 004711"},
                      {"config", "7010A0B3"},       {"detect_mode", "normal"},
                      {"modules", json::array()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CUpgradeSetup setup;
    FindUnit(setup);
    c.run(setup);
    ASSERT_TRUE(WriteReport(setup));
    const json record = HistoryLines(HistoryFolder()).back();
    json expected = found;
    expected.update(c.expected);
    for (const auto& [field, value] : expected.items()) {
      EXPECT_EQ(record[field], value) << field;
    }
  }
}

// A run refused before it looked for a unit: its record in the report file alone, none
// without "-report".
TEST_F(RunReportTest, ARefusedRunGoesToTheReportAlone) {
  CUpgradeSetup refused;
  refused.m_forcedPort = "/dev/nonexistent";
  wxString message;
  EXPECT_TRUE(WriteRefusedRunReport(refused, RunOutcome::BadInput, 3, message));
  refused.m_reportPath = m_folder + "/refused.json";
  ASSERT_TRUE(WriteRefusedRunReport(refused, RunOutcome::BadInput, 3, message));
  const json report = json::parse(ReadFile(refused.m_reportPath));
  EXPECT_EQ(report["outcome"], "bad input");
  EXPECT_EQ(report["exit_status"], 3);
  EXPECT_EQ(report["port"], "/dev/nonexistent");
  EXPECT_EQ(report["detect_mode"], nullptr);
  EXPECT_FALSE(wxFileName::Exists(HistoryFolder() + "/history.jsonl"));
  // The wizard records any run that did not program what it meant to as 1.
  EXPECT_EQ(WizardExitStatus(RunOutcome::Programmed), 0);
  EXPECT_EQ(WizardExitStatus(RunOutcome::NoUnit), 1);
}

// The run itself is over: a report that cannot be written is said, and the history still
// gets the run.
TEST_F(RunReportTest, AReportFileThatCannotBeWritten) {
  const struct {
    const char* name;
    wxString path;
    const char* reason;
  } cases[] = {
      {"no such folder", m_folder + "/missing/run.json", "No such file or directory"},
      {"a folder", m_folder, "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_setup.m_reportPath = c.path;
    LogCapture log;
    wxString message;
    EXPECT_FALSE(WriteRunReport(m_setup, RunOutcome::Programmed, 0, message));
    EXPECT_EQ(message, "The run report could not be written to " + c.path + ": " + c.reason + ".");
    EXPECT_TRUE(log.Contains("could not write run report " + c.path + ": " + c.reason));
    // No temporary file is left beside it.
    const wxFileName target(c.path);
    EXPECT_TRUE(wxFindFirstFile(target.GetPath() + "/" + target.GetFullName() + ".new*").empty());
  }
  EXPECT_EQ(HistoryLines(HistoryFolder()).size(), 2u);
}

TEST_F(RunReportTest, HistoryGrowsByALinePerRunAndIsPrivate) {
  m_setup.m_load[COMPONENT_DSP] = true;
  m_setup.m_result[COMPONENT_DSP] = "Program OK";
  ASSERT_TRUE(WriteReport(m_setup));
  m_setup.m_result[COMPONENT_DSP] = "Erase Error";
  ASSERT_TRUE(WriteReport(m_setup));
  const std::vector<json> lines = HistoryLines(HistoryFolder());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["modules"][0]["result"], "Program OK");
  EXPECT_EQ(lines[1]["modules"][0]["result"], "Erase Error");
  EXPECT_FALSE(wxFileName::Exists(m_folder + "/run.json"));  // no report without "-report"

  struct stat info {};
  ASSERT_EQ(stat(HistoryFolder().fn_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(stat((HistoryFolder() + "/history.jsonl").fn_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(RunReportTest, HistoryThatCannotBeWrittenIsSaid) {
  // A file where the folder should be.
  const wxString blocked = m_folder + "/blocked";
  std::ofstream(blocked.fn_str()) << "x";
  CSettingsBackup::SetFolderForTesting(blocked);
  wxString message;
  EXPECT_FALSE(WriteRunReport(m_setup, RunOutcome::Programmed, 0, message));
  EXPECT_EQ(message, "The run could not be added to the history in " + blocked +
                         "/history.jsonl: " + blocked + " is not a folder.");
}

// What the unit answered and what a path holds need not be valid Unicode; the record stays
// valid JSON with a replacement character in place of what cannot be encoded.
TEST_F(RunReportTest, TextThatIsNotValidUnicode) {
  const struct {
    const char* name;
    wxString text;
  } cases[] = {
      {"lone surrogate", wxString("SN") + wxUniChar(0xD800) + "1"},
      {"past the last code point", wxString("SN") + wxUniChar(0x110000) + "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_setup.m_serialNumber = c.text;
    m_setup.m_settingsBackupPath = "/home/" + c.text;
    m_setup.m_reportPath = m_folder + "/unicode.json";
    ASSERT_TRUE(WriteReport(m_setup));
    const json report = json::parse(ReadFile(m_setup.m_reportPath));
    EXPECT_EQ(report["serial_number"], "SN\uFFFD1");
    EXPECT_EQ(report["settings_backup"], "/home/SN\uFFFD1");
  }
  // Control characters and quotes are escaped, not written raw.
  m_setup.m_serialNumber = "A\"\t\x01";
  ASSERT_TRUE(WriteReport(m_setup));
  EXPECT_EQ(json::parse(ReadFile(m_setup.m_reportPath))["serial_number"], "A\"\t\x01");
}

// Local time with its offset, both signs and half hours.
TEST_F(RunReportTest, TimesCarryTheirOffset) {
  const char* const old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  const struct {
    const char* tz;
    const char* start;
  } cases[] = {
      {"IST-5:30", "2026-12-14T04:08:37+05:30"},
      {"NST3:30", "2026-12-13T19:08:37-03:30"},
      {"UTC0", "2026-12-13T22:38:37+00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tz);
    setenv("TZ", c.tz, 1);
    tzset();
    m_setup.m_runStarted = wxDateTime(static_cast<time_t>(1797201517));  // 22:38:37 UTC
    ASSERT_TRUE(WriteReport(m_setup));
    EXPECT_EQ(HistoryLines(HistoryFolder()).back()["start"], c.start);
  }
  if (old) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(UpgradeSetupTiming, RetriesKeepTheFirstStartAndTheLastResult) {
  CUpgradeSetup setup;
  setup.NoteComponentStarted(COMPONENT_LCD);
  const auto first = setup.m_timing[COMPONENT_LCD].started;
  setup.SetResult(COMPONENT_LCD, "Error");
  setup.NoteComponentStarted(COMPONENT_LCD);  // a retry
  setup.SetResult(COMPONENT_LCD, "Program OK");
  const CUpgradeSetup::ComponentTiming& timing = setup.m_timing[COMPONENT_LCD];
  EXPECT_EQ(timing.started, first);
  EXPECT_TRUE(timing.hasFinished);
  EXPECT_EQ(setup.m_result[COMPONENT_LCD], "Program OK");
  // A new pass times afresh.
  setup.StartRun();
  EXPECT_FALSE(setup.m_timing[COMPONENT_LCD].hasStarted ||
               setup.m_timing[COMPONENT_LCD].hasFinished);
}

}  // namespace
