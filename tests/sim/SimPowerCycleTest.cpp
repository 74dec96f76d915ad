// Power cycles of the simulated unit: the mode it comes up in, what is lost on the line,
// and a unit whose main-firmware load was cut short coming up in its boot loader.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "RawPort.h"
#include "sim/SimUnit.h"
#include "support/WaitFor.h"

namespace {

using namespace std::chrono_literals;
using simtest::RawPort;

constexpr auto kBound = testsupport::kWaitLimit;

// Waits for the count-th power cycle to have taken effect.
bool PoweredUp(const CSimUnit& unit, size_t count) {
  return unit.Transcript().WaitForCount(CSimEventKind::kPowerCycle, count, kBound);
}

// True when the boot loader synchronises and echoes 0xB0 at 9600 baud (the rest of
// earlier answers dropped first).
bool AnswersAsBootLoader(RawPort& port) {
  return port.Flush() && port.SetSpeed(B9600) && port.Write(std::string(16, '\0') + "\xB0") &&
         port.Read(1) == "\xB0" && port.SetSpeed(B115200);
}

TEST(SimPowerCycle, ComesUpInTheModeAsked) {
  CSimUnit unit;
  RawPort port(unit.SlavePath(), B115200);
  const struct {
    CSimPowerMode mode;
    const char* model;  // nullptr: the boot loader
  } cases[] = {
      {CSimPowerMode::kRecovery, "Main.Model=Recover"},
      {CSimPowerMode::kNormal, "Main.Model=Q86"},
      {CSimPowerMode::kBootLoader, nullptr},
      {CSimPowerMode::kRecovery, "Main.Model=Recover"},
      {CSimPowerMode::kRecovery, "Main.Model=Recover"},
      {CSimPowerMode::kNormal, "Main.Model=Q86"},
  };
  size_t cycles = 0;
  for (const auto& c : cases) {
    unit.PowerCycle(c.mode);
    ASSERT_TRUE(PoweredUp(unit, ++cycles));
    if (c.model) {
      ASSERT_TRUE(port.Write("\rMain.Model?\r"));
      EXPECT_EQ(port.ReadLine(), c.model);
    } else {
      EXPECT_TRUE(AnswersAsBootLoader(port));
    }
  }
  EXPECT_EQ(unit.Transcript().Texts(CSimEventKind::kPowerCycle),
            (std::vector<std::string>{"recovery", "normal", "boot loader", "recovery", "recovery",
                                      "normal"}));
}

TEST(SimPowerCycle, WhatWasOnTheLineIsLost) {
  CSimUnit unit;
  RawPort port(unit.SlavePath(), B115200);
  unit.Text().SetAnswerDelay(500ms);
  ASSERT_TRUE(port.Write("\rMain.Model?\r"));
  ASSERT_TRUE(unit.Transcript().WaitForCount(CSimEventKind::kSentLine, 1, kBound));
  unit.PowerCycle(CSimPowerMode::kNormal);
  ASSERT_TRUE(PoweredUp(unit, 1));
  unit.Text().SetAnswerDelay(0ms);
  ASSERT_TRUE(port.Write("\rMain.Build?\r"));
  EXPECT_EQ(port.ReadLine(), "Main.Build=Q86_LW82R");  // the delayed model answer never came
}

TEST(SimPowerCycle, CutShortMainLoadComesUpInTheBootLoaderWhenSoSet) {
  const struct {
    bool option;
    bool cutShort;
    bool bootLoader;
  } cases[] = {
      {true, true, true},
      {false, true, false},
      {true, false, false},
  };
  // And one that was in its boot loader stays there until its firmware is loaded.
  {
    CSimUnit unit;
    unit.SetBootLoaderWhenFirmwareMissing(true);
    unit.PowerCycle(CSimPowerMode::kBootLoader);
    unit.PowerCycle(CSimPowerMode::kRecovery);
    ASSERT_TRUE(PoweredUp(unit, 2));
    EXPECT_EQ(unit.Transcript().Texts(CSimEventKind::kPowerCycle),
              (std::vector<std::string>{"boot loader", "boot loader"}));
  }
  for (const auto& c : cases) {
    CSimUnit unit;
    unit.SetBootLoaderWhenFirmwareMissing(c.option);
    RawPort port(unit.SlavePath(), B115200);
    if (c.cutShort) {
      ASSERT_TRUE(port.Write("\rMain.Upgrade=Boot\r"));
      ASSERT_EQ(port.ReadLine(), "Main.Upgrade=OK");
      ASSERT_TRUE(port.Write(std::string(2815, '\x5A')));
      ASSERT_EQ(port.ReadLine(), "Main.Upgrade=MCU");
      ASSERT_TRUE(port.Write(std::string(3 * 1024, '\x01')));
      ASSERT_TRUE(unit.Transcript().WaitForCount(CSimEventKind::kBlock, 3, kBound));
    }
    EXPECT_EQ(unit.MainFirmware().IsFirmwareMissing(), c.cutShort);
    unit.PowerCycle(CSimPowerMode::kNormal);
    ASSERT_TRUE(PoweredUp(unit, 1));
    EXPECT_EQ(unit.ActivePiece(),
              c.bootLoader ? CSimBootLoader::kPieceName : CSimPiece::kTextPiece);
    if (c.bootLoader) {
      EXPECT_TRUE(AnswersAsBootLoader(port));
    }
  }
}

}  // namespace
