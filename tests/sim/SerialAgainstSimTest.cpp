// The loader's serial port and text-protocol helper against the simulated unit over a
// real pseudo-terminal: the key table, answers the loader must take or reject, silence,
// hang-up, the baud rate the loader sets and the emulated line rate.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "serial/ComPort.h"
#include "serial/UnitProtocol.h"
#include "sim/SimUnit.h"
#include "support/WaitFor.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kTextBaud = 115200;
constexpr auto kBound = testsupport::kWaitLimit;
// A read time-out far beyond what the paced answers need.
constexpr int kLongTimeoutMs = 10000;

class SerialAgainstSimTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(unit.IsOk()) << unit.Error();
    ASSERT_TRUE(port.Open(unit.SlavePath(), kTextBaud));
  }
  CSimUnit unit;
  CComPort port;
};

TEST_F(SerialAgainstSimTest, QueriesOfTheKeyTableAreAnswered) {
  unit.Text().SetValue("Video.Version.MCU", "v1.04");
  unit.Text().RemoveValue("Lumora.Version");
  const struct {
    const char* key;
    const char* value;
  } cases[] = {
      {"Main.Model", "Q86"},          {"Video.Config", "20000001"}, {"Main.Build", "Q86_LW82R"},
      {"Main.Serial", "Q86-0012345"}, {"Main.Version", "v1.40"},    {"LCD.Version", "v1.12"},
      {"DSP.Version", "v1.05"},       {"Video.Version", "v2.03"},   {"Video.Version.MCU", "v1.04"},
      {"Video.Version.VXP", ""},  // absent: no answer
      {"Lumora.Version", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(QueryValue(port, c.key), c.value) << c.key;
  // Each query went out framed by carriage returns, one line each.
  EXPECT_EQ(unit.Transcript().Count(CSimEventKind::kReceivedLine), std::size(cases));
  EXPECT_EQ(unit.Transcript().ReceivedBytes().substr(0, 13), "\rMain.Model?\r");
}

TEST(SerialAgainstSim, QueryValueTakesOrRejectsWhatTheUnitAnswers) {
  const struct {
    const char* name;
    std::function<void(CSimTextProtocol&)> setUp;
    const char* key;
    const char* value;
  } cases[] = {
      {"echoed query", [](CSimTextProtocol& t) { t.SetEcho(true); }, "Main.Build", "Q86_LW82R"},
      {"noise lines", [](CSimTextProtocol& t) { t.SetNoiseLines(3); }, "Main.Build", "Q86_LW82R"},
      {"echo and noise",
       [](CSimTextProtocol& t) {
         t.SetEcho(true);
         t.SetNoiseLines(2);
       },
       "Video.Version.MCU", "v1.04"},
      {"= inside the value", [](CSimTextProtocol& t) { t.SetValue("Main.Serial", "A=B=C"); },
       "Main.Serial", "A=B=C"},
      {"empty value", [](CSimTextProtocol& t) { t.SetValue("LCD.Version", ""); }, "LCD.Version",
       ""},
      {"upper-case key", [](CSimTextProtocol& t) { t.SetUpperCaseKeys(true); }, "Main.Build",
       "Q86_LW82R"},
      {"lower-case model", [](CSimTextProtocol& t) { t.SetValue("Main.Model", "q86"); },
       "Main.Model", "q86"},
      {"recovery firmware", [](CSimTextProtocol& t) { t.SetValue("Main.Model", "Recover"); },
       "Main.Model", "Recover"},
      {"every dot replaced",
       [](CSimTextProtocol& t) { t.SetWrongAnswer(CSimWrongAnswer::kDotReplaced); },
       "Video.Version.MCU", ""},
      {"last dot replaced",
       [](CSimTextProtocol& t) { t.SetWrongAnswer(CSimWrongAnswer::kLastDotReplaced); },
       "Video.Version.MCU", ""},
      {"answer to another key",
       [](CSimTextProtocol& t) { t.SetWrongAnswer(CSimWrongAnswer::kOtherKey); }, "Main.Build", ""},
      {"silence", [](CSimTextProtocol& t) { t.SetSilent(true); }, "Main.Build", ""},
  };
  for (const auto& c : cases) {
    CSimUnit unit;
    unit.Text().SetValue("Video.Version.MCU", "v1.04");
    c.setUp(unit.Text());
    CComPort port;
    ASSERT_TRUE(port.Open(unit.SlavePath(), kTextBaud)) << c.name;
    const auto start = Clock::now();
    EXPECT_EQ(QueryValue(port, c.key), c.value) << c.name;
    EXPECT_LT(Clock::now() - start, 2s) << c.name << ": no answer must end with the time-out";
    EXPECT_EQ(unit.Transcript().Texts(CSimEventKind::kReceivedLine),
              std::vector<std::string>{std::string(c.key) + "?"})
        << c.name;
  }
}

TEST_F(SerialAgainstSimTest, SetCommandIsConfirmedAndGroupQueryStreamsTheGroup) {
  // As the settings restore does: the command, then a wait for a line with its key.
  ASSERT_TRUE(port.SendCommand("Main.Volume=-35"));
  EXPECT_TRUE(port.WaitForMatch("Main.Volume", true, 50));
  EXPECT_EQ(QueryValue(port, "Main.Volume"), "-35");

  // As the settings reader does: several group queries in one write, lines until none.
  ASSERT_TRUE(port.SendCommand("Main?\rZone2?\rTerminal?"));
  std::vector<std::string> lines;
  wxString line;
  while (port.ReadLine(line, 1000, 10)) lines.push_back(line.ToStdString());
  EXPECT_EQ(lines, (std::vector<std::string>{"Main.Build=Q86_LW82R", "Main.Model=Q86",
                                             "Main.Power=Off", "Main.Serial=Q86-0012345",
                                             "Main.Version=v1.40", "Main.Volume=-35"}));
}

TEST_F(SerialAgainstSimTest, HangUpDuringAReadFailsWithinItsTimeOut) {
  // The unit drops the line on receiving the query, while the loader waits for the answer:
  // the wait ends with the line, never after its time-out.
  constexpr int kTimeoutMs = 1000;
  constexpr auto kSlack = 1000ms;
  unit.Text().SetHangUpAfterLines(1);
  const auto start = Clock::now();
  EXPECT_EQ(QueryValue(port, "Main.Model", kTimeoutMs), "");
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kTimeoutMs) + kSlack);
  EXPECT_TRUE(unit.IsHungUp());

  const auto write = Clock::now();
  EXPECT_FALSE(port.SendCommand("Main.Model?"));
  EXPECT_LT(Clock::now() - write, kSlack);
}

TEST_F(SerialAgainstSimTest, UnitSeesTheBaudRateTheLoaderSet) {
  EXPECT_EQ(unit.SlaveBaud(), kTextBaud);
  ASSERT_TRUE(port.SetBaudRate(9600));
  EXPECT_EQ(unit.SlaveBaud(), 9600);

  // A loader that forgot to switch back to the text protocol's rate gets no answer.
  EXPECT_EQ(QueryValue(port, "Main.Model"), "");
  EXPECT_EQ(unit.Transcript().Texts(CSimEventKind::kWrongBaudLine),
            std::vector<std::string>{"Main.Model?"});

  ASSERT_TRUE(port.SetBaudRate(57600));
  EXPECT_EQ(unit.SlaveBaud(), 57600);
  ASSERT_TRUE(port.Configure(kTextBaud));
  EXPECT_EQ(unit.SlaveBaud(), kTextBaud);
  EXPECT_EQ(QueryValue(port, "Main.Model"), "Q86");
  EXPECT_EQ(unit.Transcript().Count(CSimEventKind::kWrongBaudLine), 1u);
}

TEST(SerialAgainstSim, BootLoaderProbeIsGarbageToAUnitInTextMode) {
  // Detection's order: the boot-loader synchronisation at 9600 baud, then the model
  // query at the text protocol's rate after a break.
  CSimUnit unit;
  CComPort port;
  ASSERT_TRUE(port.Open(unit.SlavePath(), 9600));
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(port.WriteByte(0x00));
  ASSERT_TRUE(port.WriteByte(0xB0));
  ASSERT_TRUE(unit.Transcript().WaitForReceivedBytes(17, kBound));
  EXPECT_FALSE(port.ExpectByte(0xB0, 0));

  ASSERT_TRUE(port.SetBaudRate(kTextBaud));
  EXPECT_TRUE(port.SendBreak(50));
  ASSERT_TRUE(port.SendCommand("Main.Model?"));
  wxString line;
  EXPECT_TRUE(port.WaitForMatch(line, "^Main\\.Model=", true, kQueryTimeoutMs));
  EXPECT_EQ(line, "Main.Model=Q86");
  // The sync bytes, ended by the query's leading CR, made one line the unit ignored.
  EXPECT_EQ(unit.Transcript().Texts(CSimEventKind::kWrongBaudLine),
            std::vector<std::string>{std::string(16, '\0') + "\xB0"});
}

TEST(SerialAgainstSim, PacingHoldsTheLineRateInBothDirections) {
  // 1000 bytes at 9600 baud (960 bytes/s) take about 1.04 s; only a lower bound is firm.
  constexpr size_t kLength = 1000;
  constexpr auto kAtLeast = 900ms;
  const struct {
    const char* name;
    int pacing;
    int portBaud;
  } cases[] = {
      {"fixed 9600", 9600, kTextBaud},
      {"at the slave's rate", CSimUnit::kPaceAtSlaveRate, 9600},
  };
  for (const auto& c : cases) {
    CSimUnit unit;
    unit.SetPacingBaud(c.pacing);
    unit.SetBaudCheck(false);
    const std::string value(kLength, 'v');
    unit.Text().SetValue("Main.Long", value);
    CComPort port;
    ASSERT_TRUE(port.Open(unit.SlavePath(), c.portBaud)) << c.name;

    // Unit to loader: the answer line alone is over 1000 bytes.
    auto start = Clock::now();
    EXPECT_EQ(QueryValue(port, "Main.Long", kLongTimeoutMs), value) << c.name;
    EXPECT_GE(Clock::now() - start, kAtLeast) << c.name;

    // Loader to unit: the unit takes the 1000-byte command in no faster.
    const std::string command = "Main.Other=" + std::string(kLength, 'w');
    start = Clock::now();
    ASSERT_TRUE(port.SendCommand(command)) << c.name;
    ASSERT_TRUE(unit.Transcript().WaitForCount(CSimEventKind::kReceivedLine, 2, kBound));
    EXPECT_GE(Clock::now() - start, kAtLeast) << c.name;
  }
}

}  // namespace
