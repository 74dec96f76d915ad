// Detection against simulated units on pseudo-terminals, without a window: port order,
// several units, the boot loader, recovery mode, model spellings, no ports, program-from-
// file mode, re-detection, the power-on wait and the exact log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "planning/PortList.h"
#include "planning/UnitDetector.h"
#include "planning/UpgradeSetup.h"
#include "run/LongWait.h"
#include "serial/ComPort.h"
#include "serial/PortAccessPosix.h"
#include "sim/SimBootLoader.h"
#include "support/LogCapture.h"
#include "support/RecordingHost.h"
#include "support/WaitFor.h"
#include "tests/planning/SimPorts.h"
#include "wizard/StepSequence.h"

namespace {

using namespace std::chrono_literals;
using detecttest::SimPorts;
using testsupport::LogCapture;
using testsupport::RecordingHost;
using testsupport::WaitFor;

// The long waits (30.3 s power-on, 2 s pauses) shrink to a hundredth; the probe's own
// exchanges keep their timing.
constexpr double kLongWaitScale = 0.01;
// Limit for waiting on the simulated unit's transcript, which can lag behind the detector's
// return.
constexpr auto kBound = testsupport::kWaitLimit;

class DetectionTest : public testing::Test {
 protected:
  void SetUp() override { SetLongWaitScaleForTesting(kLongWaitScale); }
  void TearDown() override { SetLongWaitScaleForTesting(1.0); }

  // Each call builds a new detector over the fixture's setup and host. A second call in a test
  // therefore sees the setup the first one left.
  DetectOutcome Run() {
    EXPECT_TRUE(ports.IsOk());
    // The detector works on setup and host directly; every result a test checks is read from them
    // afterwards.
    CUnitDetector detector(setup, host);
    return detector.Run();
  }
  bool Logged(const wxString& line) const { return log.Contains(line); }
  // The device is free again only once detection has closed it.
  bool IsClosed(const std::string& name) const {
    // The open succeeds only if detection has released the device. It runs at 9600 baud, a rate
    // that is irrelevant for this check.
    CComPort probe;
    return probe.Open(ports.Path(name), 9600);
  }
  static bool Received(const CSimUnit& unit, const std::string& line) {
    // Lines match exactly: "Main.Model?" matches, "Main.Model" does not.
    const auto lines = unit.Transcript().Texts(CSimEventKind::kReceivedLine);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  // ports comes first, so the simulated devices exist before the detector runs and last through
  // the whole test.
  SimPorts ports;
  CUpgradeSetup setup;
  RecordingHost host;
  // Capturing from construction on, so every test sees all log lines of its own runs, starting
  // with the port choice.
  LogCapture log;
};

std::vector<int> ZeroToHundred() {
  // Expected gauge history of a full power-on wait: 101 values, 0 through 100.
  std::vector<int> values(101);
  for (int i = 0; i <= 100; ++i) values[i] = i;
  return values;
}

TEST_F(DetectionTest, NormalUnitIsReadOutWithExactLogLines) {
  CSimUnit& unit = ports.AddUnit("COM1");
  const wxString path = ports.Path("COM1");

  // PageAfter turns the detector's outcome into the wizard step that follows it.
  EXPECT_EQ(PageAfter(Run()), kSelectHardwareStep);

  // The boot loader is looked for before normal mode, and the readout lines follow in the order
  // the values are queried.
  const std::vector<wxString> expected = {
      "Auto Detect selected",
      "ports to try (1): " + path,
      path + " opened",
      "looking for units in Renesas boot loader",
      "looking for units in normal mode",
      "found Q86 on " + path,
      "hardware config: 20000001",
      "main build: Q86_LW82R",
      "serial number: Q86-0012345",
      "build string: Q86_LW82R",
      "main version: v1.40",
      "LCD version: v1.12",
      "DSP version: v1.05",
      "video version: v2.03",
      "Lumora/OSD version: v3.6.2",
  };
  EXPECT_EQ(log.Lines(), expected);
  EXPECT_EQ(host.labels,
            std::vector<wxString>{"Found Q86 on " + path + "\n\nChecking current versions..."});
  // The gauge stays put during the probe and runs 0..100 only in the power-on wait.
  ASSERT_FALSE(host.shown.empty());
  // The label is shown before the gauge, which appears only for the power-on wait.
  EXPECT_EQ(host.shown.front(), "label");
  EXPECT_EQ(host.gauge, ZeroToHundred());

  EXPECT_EQ(setup.m_portName, path);
  ASSERT_TRUE(setup.m_port);
  EXPECT_TRUE(setup.m_port->IsOpen());
  EXPECT_EQ(setup.m_detectMode, DETECT_NORMAL);
  EXPECT_EQ(setup.m_unit.m_model, "Q86");
  EXPECT_EQ(setup.m_unit.m_config, 0x20000001u);
  EXPECT_EQ(setup.m_unit.m_versions[VERSION_LUMORA], "v3.6.2");
  EXPECT_EQ(setup.m_unit.m_versions[VERSION_VIDEO_MCU], "");
  // The hardware step edits a copy of what the unit reported.
  EXPECT_EQ(setup.m_selected.m_model, setup.m_unit.m_model);
  EXPECT_EQ(setup.m_selected.m_buildKey, setup.m_unit.m_buildKey);
  EXPECT_EQ(setup.m_selected.m_config, setup.m_unit.m_config);
  for (int i = 0; i < VERSION_COUNT; ++i) {
    EXPECT_EQ(setup.m_selected.m_versions[i], setup.m_unit.m_versions[i]) << i;
  }
  for (int i = 0; i < CHOICE_LIST_COUNT; ++i) {
    EXPECT_EQ(setup.m_selected.m_choice[i], setup.m_unit.m_choice[i]) << i;
  }

  // Power on before the module versions are asked for.
  ASSERT_TRUE(WaitFor([&] { return Received(unit, "Lumora.Version?"); }, kBound));
  const std::vector<std::string> lines = unit.Transcript().Texts(CSimEventKind::kReceivedLine);
  const std::vector<std::string> expectedLines = {
      "Main.Model?",    "Video.Config?",      "Main.Build?",        "Main.Serial?",
      "Main.Power=On",  "Main.Version?",      "LCD.Version?",       "DSP.Version?",
      "Video.Version?", "Video.Version.MCU?", "Video.Version.VXP?", "Lumora.Version?"};
  // Model, config, build and serial come before Main.Power=On; the version queries follow it.
  EXPECT_EQ(lines, expectedLines);
  EXPECT_EQ(unit.Text().Value("Main.Power"), "On");
}

TEST_F(DetectionTest, PortsGoInCountingOrderAndTheFirstAnsweringOneWins) {
  // Listed out of order; a missing device is logged and passed over.
  CSimUnit& com10 = ports.AddUnit("COM10");
  ports.AddUnit("COM2");
  CSimUnit& com1 = ports.AddUnit("COM1");
  com1.Text().SetSilent(true);
  // A listed port with no device behind it: it is logged as an error and the remaining ports are
  // still tried.
  ports.AddMissingPort("COM0");

  EXPECT_EQ(PageAfter(Run()), kSelectHardwareStep);

  std::vector<wxString> opened;
  for (const wxString& line : log.Lines()) {
    if (line.EndsWith(" opened") || line.StartsWith("error opening ")) opened.push_back(line);
  }
  // The open lines follow counting order: COM0, COM1, COM2, COM10.
  EXPECT_EQ(opened,
            (std::vector<wxString>{"error opening " + ports.Path("COM0") + ": no such device",
                                   ports.Path("COM1") + " opened", ports.Path("COM2") + " opened",
                                   ports.Path("COM10") + " opened"}));
  // COM1 is silent, so COM2 is the first to answer, even though COM10 answers too.
  EXPECT_EQ(setup.m_portName, ports.Path("COM2"));
  EXPECT_TRUE(Logged("found Q86 on " + ports.Path("COM2")));
  // Both other units were asked, side by side, and their ports closed.
  EXPECT_TRUE(Received(com10, "Main.Model?"));
  EXPECT_TRUE(Received(com1, "Main.Model?"));
  EXPECT_TRUE(IsClosed("COM10"));
  EXPECT_TRUE(IsClosed("COM1"));
  // Only the winning port stays open, held by setup.m_port.
  EXPECT_FALSE(IsClosed("COM2"));
}

// Numbers inside names compare by value, so COM2 sorts before COM10.
TEST(PortNameLess, CountsAsPeopleDo) {
  const struct {
    const char* a;
    const char* b;
    bool less;
  } cases[] = {
      {"COM2", "COM10", true},
      {"COM10", "COM2", false},
      {"COM9", "COM9", false},
      {"/dev/ttyUSB2", "/dev/ttyUSB10", true},
      {"/dev/ttyACM10", "/dev/ttyUSB2", true},  // the kind of adapter first
      {"/dev/ttyS31", "/dev/ttyUSB0", true},
      {"COM1", "COM1A", true},
      {"COM", "COM0", true},
      {"COM007", "COM10", true},
      {"COM01", "COM1", true},  // only leading zeros apart: text order, still strict
      {"COM1", "COM01", false},
      {"COM99999999999999999999", "COM100000000000000000000", true},  // past any integer
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PortNameLess(c.a, c.b), c.less) << c.a << " < " << c.b;
  }
}

TEST_F(DetectionTest, BootLoaderUnitWinsOverAnEarlierNormalUnit) {
  CSimUnit& normal = ports.AddUnit("COM1");
  CSimUnit& booting = ports.AddUnit("COM2");
  auto loader = booting.StartBootLoader();
  // Detection starts only after the loader is running on COM2.
  ASSERT_TRUE(WaitFor([&] { return booting.ActivePiece() == CSimBootLoader::kPieceName; }));

  EXPECT_EQ(PageAfter(Run()), kSelectHardwareStep);

  const wxString path = ports.Path("COM2");
  EXPECT_TRUE(Logged("found Renesas boot loader on " + path));
  // Once a boot loader answers, normal mode is never probed, so COM1's normal unit is ignored.
  EXPECT_FALSE(Logged("looking for units in normal mode"));
  EXPECT_EQ(setup.m_detectMode, DETECT_BOOT_LOADER);
  EXPECT_EQ(setup.m_portName, path);
  EXPECT_EQ(host.labels, std::vector<wxString>{"Found unit on " + path + " in recovery mode."});
  EXPECT_TRUE(host.gauge.empty());
  // Found at the first attempt, left at 9600 baud for the main programmer, nothing read.
  EXPECT_EQ(loader->StatusReads(), 1);
  EXPECT_EQ(booting.SlaveBaud(), 9600);
  EXPECT_EQ(loader->GarbageBytes(), 0u);
  EXPECT_TRUE(IsClosed("COM1"));
  // The normal unit never received a text line, and COM1 is closed again.
  EXPECT_EQ(normal.Transcript().Count(CSimEventKind::kReceivedLine), 0u);
}

TEST_F(DetectionTest, BootLoaderWithABadAnswerIsPassedOverAfterTwoAttempts) {
  const struct {
    const char* name;
    std::string status;
    bool silent;
    int statusReads;
  } cases[] = {
      {"not ready", std::string(2, '\0'), false, 2},
      {"one status byte", "\x80", false, 2},
      {"three status bytes", std::string("\x80\x00\x00", 3), false, 2},
      {"no echo", "", true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimPorts localPorts;
    CSimUnit& booting = localPorts.AddUnit("COM1");
    localPorts.AddUnit("COM2");
    auto loader = booting.StartBootLoader();
    // The status and silence settings are what make this loader fail the probe.
    loader->SetStatusBytes(c.status);
    loader->SetSilent(c.silent);
    ASSERT_TRUE(WaitFor([&] { return booting.ActivePiece() == CSimBootLoader::kPieceName; }));
    CUpgradeSetup localSetup;
    RecordingHost localHost;
    LogCapture localLog;

    CUnitDetector detector(localSetup, localHost);
    EXPECT_EQ(PageAfter(detector.Run()), kSelectHardwareStep);

    EXPECT_EQ(loader->StatusReads(), c.statusReads);
    // The break and the model query at the text protocol's rate are garbage to it.
    EXPECT_GT(loader->GarbageBytes(), 0u);
    EXPECT_TRUE(localLog.Contains("looking for units in normal mode"));
    EXPECT_TRUE(localLog.Contains("found Q86 on " + localPorts.Path("COM2")));
    // After the loader is passed over, COM2's normal unit is found in normal mode.
    EXPECT_EQ(localSetup.m_detectMode, DETECT_NORMAL);
  }
}

TEST_F(DetectionTest, ModelAnswers) {
  const struct {
    const char* model;
    const char* build;
    int target;
    int mode;
    const char* logLine;  // after the port
    const char* keptModel;
  } cases[] = {
      {"Recover", "", kSelectHardwareStep, DETECT_RECOVERY, "found unit in recovery mode on ", ""},
      // Only the exact word means the recovery firmware; this is an unknown model.
      {"recover", "", kNotFoundStep, DETECT_NORMAL, nullptr, ""},
      {"q86", "q86_LW82R", kSelectHardwareStep, DETECT_NORMAL, "found q86 on ", "q86"},
      {"Q99", "Q99_LW82R", kNotFoundStep, DETECT_NORMAL, nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    SimPorts localPorts;
    CSimIdentity identity;
    identity.model = c.model;
    identity.build = c.build;
    CSimUnit& unit = localPorts.AddUnit("COM1", identity);
    CUpgradeSetup localSetup;
    RecordingHost localHost;
    LogCapture localLog;

    CUnitDetector detector(localSetup, localHost);
    EXPECT_EQ(PageAfter(detector.Run()), c.target);

    const wxString path = localPorts.Path("COM1");
    EXPECT_EQ(localSetup.m_detectMode, c.mode);
    // keptModel is empty for every case that ends in the not-found step.
    EXPECT_EQ(localSetup.m_unit.m_model, c.keptModel);
    if (c.logLine == nullptr) {
      EXPECT_TRUE(localLog.Contains("no unit was found"));
      // A run that finds no unit keeps no port open.
      EXPECT_FALSE(localSetup.m_port);
      continue;
    }
    EXPECT_TRUE(localLog.Contains(c.logLine + path));
    EXPECT_EQ(localSetup.m_portName, path);
    if (c.mode == DETECT_RECOVERY) {
      // Configuration and build only; no serial number, no power-on, no versions.
      EXPECT_EQ(localHost.labels,
                std::vector<wxString>{"Found unit on " + path + " in recovery mode."});
      EXPECT_TRUE(localHost.gauge.empty());
      EXPECT_TRUE(WaitFor([&] { return Received(unit, "Main.Build?"); }, kBound));
      EXPECT_EQ(unit.Transcript().Texts(CSimEventKind::kReceivedLine),
                (std::vector<std::string>{"Main.Model?", "Video.Config?", "Main.Build?"}));
      // The configuration read in recovery mode is kept in the selection as well.
      EXPECT_EQ(localSetup.m_selected.m_config, 0x20000001u);
    }
  }
}

TEST_F(DetectionTest, NoPortsAtAll) {
  EXPECT_EQ(PageAfter(Run()), kNotFoundStep);
  // Even with nothing to try, both probe stages are logged before the not-found line.
  EXPECT_EQ(log.Lines(),
            (std::vector<wxString>{"Auto Detect selected",
                                   "ports to try (0):", "looking for units in Renesas boot loader",
                                   "looking for units in normal mode", "no unit was found"}));
  EXPECT_FALSE(setup.m_port);
  EXPECT_TRUE(host.labels.empty());
  // The reason names the lack of ports first, and the not-found page shows it above the usual
  // advice.
  EXPECT_TRUE(setup.m_notFoundReason.StartsWith("No serial ports were found on this computer."));
}

TEST_F(DetectionTest, PortsThatDoNotOpenAreExplainedOnlyWhenNoneOpened) {
  ports.AddMissingPort("COM3");
  ports.AddMissingPort("COM4");
  EXPECT_EQ(PageAfter(Run()), kNotFoundStep);
  const wxString existing = ports.Path("COM3") + ", " + ports.Path("COM4");
  // Each failed port gets a "Could not open" line. After a blank line comes one fix paragraph per
  // port, each listing the machine's ports.
  EXPECT_EQ(setup.m_notFoundReason,
            "Could not open " + ports.Path("COM3") + ": no such device.\nCould not open " +
                ports.Path("COM4") + ": no such device.\n\n" + ports.Path("COM3") +
                " does not exist: the USB serial adapter is unplugged or the port name is "
                "wrong. The serial ports of this computer are: " +
                existing + ".\n\n" + ports.Path("COM4") +
                " does not exist: the USB serial adapter is unplugged or the port name is "
                "wrong. The serial ports of this computer are: " +
                existing + ".\n");

  // One port that opens and stays silent: the usual advice alone.
  ports.AddUnit("COM5").Text().SetSilent(true);
  EXPECT_EQ(PageAfter(Run()), kNotFoundStep);
  EXPECT_EQ(setup.m_notFoundReason, "");
}

TEST_F(DetectionTest, APortUsedWithoutALockFileSaysWhyInTheLog) {
  const std::string previousLockDir = CPortLockFile::LockDir();
  const std::string notAFolder = testing::TempDir() + "detection_lock_folder_is_a_file";
  // A plain file where the lock folder should be makes creating a lock file impossible.
  std::ofstream(notAFolder) << "";
  CPortLockFile::SetLockDirForTesting(notAFolder);
  ports.AddUnit("COM1");
  const int step = PageAfter(Run());
  CPortLockFile::SetLockDirForTesting(previousLockDir);
  // A missing lock does not stop the port from being used.
  EXPECT_EQ(step, kSelectHardwareStep);
  const wxString path = ports.Path("COM1");
  const std::vector<wxString>& lines = log.Lines();
  const auto opened = std::find(lines.begin(), lines.end(), path + " opened");
  ASSERT_NE(opened, lines.begin());
  ASSERT_NE(opened, lines.end());
  // The reason appears in the log right before the "opened" line.
  EXPECT_EQ(*(opened - 1), path + ": used without a lock file: none can be made in " + notAFolder +
                               " (not a directory)");
}

TEST_F(DetectionTest, AUnitLostDuringTheReadOutIsNotGuessedAt) {
  const struct {
    const char* name;
    std::function<void(CSimUnit&)> fault;
  } cases[] = {
      // Hangs up on the first query after its model answer.
      {"line hung up", [](CSimUnit& unit) { unit.Text().SetHangUpAfterLines(2); }},
      {"answers nothing after its model",
       [](CSimUnit& unit) {
         // Removing every value but the model leaves the unit silent after it answers the model
         // query.
         for (const char* key : {"Video.Config", "Main.Build", "Main.Serial", "Main.Version",
                                 "LCD.Version", "DSP.Version", "Video.Version", "Video.Version.MCU",
                                 "Video.Version.VXP", "Lumora.Version"}) {
           unit.Text().RemoveValue(key);
         }
       }},
  };
  for (const auto& c : cases) {
    SimPorts localPorts;
    CSimUnit& unit = localPorts.AddUnit("COM1");
    c.fault(unit);
    CUpgradeSetup localSetup;
    RecordingHost localHost;
    LogCapture localLog;
    CUnitDetector detector(localSetup, localHost);
    EXPECT_EQ(PageAfter(detector.Run()), kNotFoundStep) << c.name;
    const wxString path = localPorts.Path("COM1");
    EXPECT_TRUE(
        localLog.Contains("lost contact with the unit on " + path + " while reading its versions"))
        << c.name;
    EXPECT_TRUE(localSetup.m_notFoundReason.StartsWith("Lost contact with the unit on " + path))
        << c.name;
    // A lost unit's port is not kept, and no build key is filled in from partial answers.
    EXPECT_FALSE(localSetup.m_port) << c.name;
    EXPECT_EQ(localSetup.m_selected.m_buildKey, "") << c.name << ": no build was guessed";
  }
}

TEST_F(DetectionTest, ProgramFromFileProbesTheBootLoaderOnlyForTheMainFirmware) {
  for (const bool loadMain : {false, true}) {
    SCOPED_TRACE(loadMain ? "-mcu" : "-lcd");
    SimPorts localPorts;
    CSimUnit& unit = localPorts.AddUnit("COM1");
    CUpgradeSetup localSetup;
    // Program-from-file mode, with the command line's load flags already set.
    localSetup.m_fromFile = true;
    localSetup.m_load[COMPONENT_LCD] = !loadMain;
    localSetup.m_load[COMPONENT_MAIN] = loadMain;
    RecordingHost localHost;
    LogCapture localLog;

    CUnitDetector detector(localSetup, localHost);
    EXPECT_EQ(PageAfter(detector.Run()), kSelectHardwareStep);

    ASSERT_TRUE(WaitFor([&] { return Received(unit, "Main.Version?"); }, kBound));
    const std::string received = unit.Transcript().ReceivedBytes();
    // Either byte in what the unit received is taken as a sign that the boot-loader probe wrote to
    // the port.
    const bool bootBytes =
        received.find('\0') != std::string::npos || received.find('\xB0') != std::string::npos;
    EXPECT_EQ(bootBytes, loadMain);
    EXPECT_EQ(localLog.Contains("looking for units in Renesas boot loader"), loadMain);
    // The state from the command line stays; only the main version is read.
    EXPECT_EQ(localSetup.m_load[COMPONENT_LCD], !loadMain);
    EXPECT_EQ(localSetup.m_load[COMPONENT_MAIN], loadMain);
    EXPECT_EQ(localSetup.m_unit.m_versions[VERSION_MAIN], "v1.40");
    EXPECT_EQ(localSetup.m_unit.m_versions[VERSION_LCD], "");
    // Only the model and the main version are asked; nothing else is queried in this mode.
    EXPECT_EQ(unit.Transcript().Texts(CSimEventKind::kReceivedLine),
              (std::vector<std::string>{"Main.Model?", "Main.Version?"}));
  }
}

TEST_F(DetectionTest, RedetectionReusesThePortAndGoesToTheComponentStep) {
  CSimUnit& unit = ports.AddUnit("COM1");
  unit.Text().SetValue("Main.Version", "v1.50");
  setup.m_portName = ports.Path("COM1");
  // An open port at 115200 baud is what a previous detection leaves, and re-detection is expected
  // to keep this very object.
  setup.m_port = std::make_unique<CComPort>();
  ASSERT_TRUE(setup.m_port->Open(setup.m_portName, 115200));
  const CComPort* port = setup.m_port.get();
  setup.m_unit.SetModel("Q86");
  setup.m_unit.m_versions[VERSION_MAIN] = "v1.40";
  setup.m_unit.m_buildKey = "Q86_HV9";
  setup.m_redetect = true;
  setup.m_load[COMPONENT_MAIN] = true;

  // Re-detection skips the hardware step and goes to the component step.
  EXPECT_EQ(PageAfter(Run()), kSelectUpgradeStep);

  EXPECT_FALSE(setup.m_redetect);
  EXPECT_EQ(setup.m_port.get(), port);
  EXPECT_EQ(host.labels, std::vector<wxString>{"Checking current versions..."});
  EXPECT_EQ(host.gauge, ZeroToHundred());
  EXPECT_EQ(setup.m_unit.m_versions[VERSION_MAIN], "v1.50");
  // The build key and versions come fresh from the unit, replacing those set above.
  EXPECT_EQ(setup.m_unit.m_buildKey, "Q86_LW82R");
  EXPECT_EQ(setup.m_selected.m_versions[VERSION_MAIN], "v1.50");
  // Not a fresh run: the load flags stay, no port was probed.
  EXPECT_TRUE(setup.m_load[COMPONENT_MAIN]);
  EXPECT_FALSE(Logged("Auto Detect selected"));
  EXPECT_FALSE(Received(unit, "Main.Model?"));
  // No model query and no zero byte reached the unit, so the port was neither probed nor given to
  // the boot-loader search.
  EXPECT_EQ(unit.Transcript().ReceivedBytes().find('\0'), std::string::npos);
}

TEST_F(DetectionTest, RedetectionReopensAPortWhoseAdapterWasPulledSince) {
  CSimUnit& unit = ports.AddUnit("COM1");
  const std::string path = ports.Path("COM1").ToStdString();
  setup.m_portName = path;
  setup.m_port = std::make_unique<CComPort>();
  ASSERT_TRUE(setup.m_port->Open(setup.m_portName, 115200));
  const CComPort* port = setup.m_port.get();
  setup.m_unit.SetModel("Q86");
  setup.m_redetect = true;
  // Pulled and plugged in again: the same name leads to the new line.
  unit.Unplug();
  // Writes fail once the old line is gone, which shows the held port is dead before replugging.
  ASSERT_TRUE(WaitFor([&] { return !setup.m_port->WriteByte(0x0D); }));
  const std::string line = unit.Replug();
  ASSERT_FALSE(line.empty());
  ASSERT_EQ(unlink(path.c_str()), 0);
  // The port name now leads to the new line, as a replugged adapter would appear under the same
  // name.
  ASSERT_EQ(symlink(line.c_str(), path.c_str()), 0);

  EXPECT_EQ(PageAfter(Run()), kSelectUpgradeStep);
  // The port is reopened inside the same CComPort object, so its address does not change.
  EXPECT_EQ(setup.m_port.get(), port);
  EXPECT_TRUE(Logged("the adapter on " + path + " is back"));
  EXPECT_EQ(setup.m_unit.m_versions[VERSION_MAIN], "v1.40");
  EXPECT_FALSE(Logged("Auto Detect selected"));
}

TEST_F(DetectionTest, ForcedModelAndChosenPort) {
  ports.AddUnit("COM1");
  CSimUnit& other = ports.AddUnit("COM2");
  setup.m_portName = ports.Path("COM2");
  // The forced model replaces what the unit reports, while the chosen port limits probing to COM2.
  setup.m_forcedModel = "Q82A";

  EXPECT_EQ(PageAfter(Run()), kSelectHardwareStep);

  EXPECT_TRUE(Logged(ports.Path("COM2") + " selected"));
  EXPECT_FALSE(Logged(ports.Path("COM1") + " opened"));
  EXPECT_TRUE(Logged("forcing model Q82A"));
  // The forcing is logged last, after the readout.
  EXPECT_EQ(log.Lines().back(), "forcing model Q82A");
  EXPECT_EQ(setup.m_unit.m_model, "Q82A");
  // What the unit reported stays in the selection.
  EXPECT_EQ(setup.m_selected.m_model, "Q86");
  EXPECT_TRUE(Received(other, "Main.Model?"));
}

TEST_F(DetectionTest, ClosingWizardStopsTheRunAndClosesThePorts) {
  ports.AddUnit("COM1");
  // The count is held by the recording host, and this value is what ends the run during the
  // boot-loader stage.
  host.pausesLeft = 3;  // during the boot-loader synchronisation

  // The raw outcome is compared here, since a stopped run leads to no next page.
  EXPECT_EQ(Run(), DetectOutcome::Stopped);

  // A stopped run is not reported as a failed search, and every port it opened is closed.
  EXPECT_FALSE(Logged("no unit was found"));
  EXPECT_FALSE(setup.m_port);
  EXPECT_TRUE(IsClosed("COM1"));
}

TEST(PortProblem, PermissionNamesTheGroupTheCommandAndTheNewLogin) {
  PortOpenStatus denied;
  denied.error = PortOpenError::kPermission;
  denied.deviceGroup = "dialout";
  PortOpenStatus unknownHolder;
  unknownHolder.error = PortOpenError::kBusy;
  // The empty second argument leaves only the failure list, and the last argument is the user name
  // that goes into the usermod command.
  const wxString text = DescribePortFailures(
      {{"/dev/ttyS0", denied}, {"/dev/ttyS1", denied}, {"/dev/ttyUSB0", unknownHolder}}, {}, "ana");
  // The two denied ports share one group paragraph. A busy port whose holder is unknown is
  // described as "another program".
  EXPECT_EQ(text,
            "Could not open /dev/ttyS0: permission denied.\n"
            "Could not open /dev/ttyS1: permission denied.\n"
            "Could not open /dev/ttyUSB0: in use by another program.\n"
            "\nYour user must be in the group \"dialout\" that owns the serial device. Add it "
            "with this command, then log out and log in again (the new group applies from the "
            "next login):\n    sudo usermod -a -G dialout ana\n"
            "\n/dev/ttyUSB0 is in use by another program. Close it, then press Previous to try "
            "again.\n");
}

}  // namespace
