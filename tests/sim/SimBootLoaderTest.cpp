// The simulated Renesas boot loader through a raw descriptor on the unit's slave: the
// main-firmware recovery path byte by byte (sync, version, 57600 baud, ID check, status,
// RAM program download, the main-firmware loader at 115200), its faults and the checks
// it makes of every command byte, length and line speed.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "RawPort.h"
#include "sim/SimBootLoader.h"
#include "sim/SimUnit.h"
#include "support/WaitFor.h"

namespace {

using namespace std::chrono_literals;
using simtest::RawPort;

constexpr auto kBound = testsupport::kWaitLimit;
// For answers that must not come.
constexpr int kAbsentMs = 300;
const std::string kIdCode = "\x11\x22\x33\x44\x55\x66\x77";

std::string RamProgram() {
  std::string program(CSimBootLoader::kRamProgramBytes, '\0');
  for (size_t i = 0; i < program.size(); ++i) program[i] = static_cast<char>(0xA0 + i * 3);
  return program;
}

std::string Download(const std::string& program, int sumOffset = 0) {
  uint8_t sum = 0;
  for (const char c : program) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
  return std::string{'\xFA', static_cast<char>(program.size() & 0xFF),
                     static_cast<char>(program.size() >> 8), static_cast<char>(sum + sumOffset)} +
         program;
}

// What the loader sends on the recovery path; a case changes one part.
struct Path {
  std::string idCheck = std::string("\xF5\xDF\xFF\x0F\x07", 5) + kIdCode;
  std::string download = Download(RamProgram());
  speed_t idSpeed = B57600;
  speed_t loaderSpeed = B115200;
};

// What the unit answered at each stage; the path goes on regardless, as a careless
// loader would.
struct Answers {
  std::string sync;  // echo of 0xB0 and the status read
  std::string version;
  std::string echo;
  std::string status;  // after the ID check
  std::string ready;
};

// A unit in its boot loader, holding kIdCode and expecting RamProgram().
struct Bench {
  Bench() {
    boot->SetIdCode(kIdCode);
    boot->SetRamProgram(RamProgram());
  }
  bool Ready() const {
    return unit.IsOk() &&
           unit.Transcript().WaitUntil(
               [&] { return unit.ActivePiece() == CSimBootLoader::kPieceName; }, kBound);
  }
  // Reads count bytes, waiting only briefly when a fault is expected to withhold them.
  std::string Answer(size_t count, bool expected) {
    return port.Read(count, expected ? 2000 : kAbsentMs);
  }
  Answers Recover(const Path& path, CSimBootFault fault = CSimBootFault::kNone) {
    Answers answers;
    EXPECT_TRUE(port.Write(std::string(16, '\0') + "\xB0"));
    answers.sync = port.Read(1);
    EXPECT_TRUE(port.Write("\x70"));
    answers.sync += port.Read(2);
    EXPECT_TRUE(port.Write("\xFB"));
    answers.version = Answer(8, fault != CSimBootFault::kNoVersion);
    EXPECT_TRUE(port.Write("\xB3"));
    answers.echo = Answer(1, fault != CSimBootFault::kNoBaudEcho);
    EXPECT_TRUE(port.SetSpeed(path.idSpeed));
    EXPECT_TRUE(port.Write(path.idCheck));
    EXPECT_TRUE(port.Write("\x70"));
    answers.status = port.Read(2);
    EXPECT_TRUE(port.Write(path.download));
    // The loader's pause before it changes speed: the unit has the download by then.
    EXPECT_TRUE(unit.Transcript().WaitForReceivedBytes(
        18 + 2 + path.idCheck.size() + 1 + path.download.size(), kBound));
    EXPECT_TRUE(port.SetSpeed(path.loaderSpeed));
    EXPECT_TRUE(port.Write(std::string(2815, '\x3C')));
    answers.ready = port.ReadLine(kAbsentMs + 500);
    return answers;
  }
  std::vector<std::string> Errors() const { return unit.Transcript().Texts(CSimEventKind::kError); }

  CSimUnit unit;
  std::shared_ptr<CSimBootLoader> boot = unit.StartBootLoader();
  RawPort port{unit.SlavePath(), B9600};
};

class BootLoaderTest : public testing::Test, public Bench {
 protected:
  void SetUp() override { ASSERT_TRUE(Ready()) << unit.Error(); }
};

TEST_F(BootLoaderTest, RecoveryPathReachesTheMainFirmwareLoader) {
  const Answers answers = Recover(Path());
  EXPECT_EQ(answers.sync, std::string("\xB0\x80\x00", 3));
  EXPECT_EQ(answers.version, "VER.2.01");
  EXPECT_EQ(answers.echo, "\xB3");
  EXPECT_EQ(answers.status, "\x80\x0C");
  EXPECT_EQ(answers.ready, "Main.Upgrade=MCU");
  EXPECT_TRUE(boot->IsIdVerified());
  EXPECT_TRUE(boot->IsProgramRunning());
  EXPECT_TRUE(unit.Transcript().WaitUntil(
      [&] { return unit.ActivePiece() == CSimModuleLoader::Info(CSimModule::kMcu).pieceName; },
      kBound));
  EXPECT_EQ(Errors(), std::vector<std::string>{});
  EXPECT_EQ(boot->GarbageBytes(), 0u);
}

TEST_F(BootLoaderTest, StatusAnswersSayWhetherTheIdMatched) {
  // Before any ID check, after a wrong one and after the right one.
  ASSERT_TRUE(port.Write(std::string(16, '\0') + "\xB3"));
  EXPECT_EQ(port.Read(1), "\xB3");
  ASSERT_TRUE(port.SetSpeed(B57600));
  ASSERT_TRUE(port.Write("\x70"));
  EXPECT_EQ(port.Read(2), std::string("\x80\x00", 2));
  ASSERT_TRUE(port.Write(std::string("\xF5\xDF\xFF\x0F\x07", 5) + "1234567" + "\x70"));
  EXPECT_EQ(port.Read(2), "\x80\x04");
  ASSERT_TRUE(port.Write(std::string("\xF5\xDF\xFF\x0F\x07", 5) + kIdCode + "\x70"));
  EXPECT_EQ(port.Read(2), "\x80\x0C");
}

TEST(SimBootLoader, FaultsWithholdOrSpoilTheirStage) {
  const struct {
    CSimBootFault fault;
    const char* version;
    const char* echo;
    std::string status;
    const char* ready;
  } cases[] = {
      {CSimBootFault::kNoVersion, "", "\xB3", "\x80\x0C", "Main.Upgrade=MCU"},
      // Still at 9600: the ID check at 57600 is garbage, so no status answer either.
      {CSimBootFault::kNoBaudEcho, "VER.2.01", "", "", ""},
      {CSimBootFault::kBadStatus, "VER.2.01", "\xB3", std::string("\x00\x0C", 2),
       "Main.Upgrade=MCU"},
      {CSimBootFault::kIdNotVerified, "VER.2.01", "\xB3", "\x80\x04", ""},
      {CSimBootFault::kRejectSum, "VER.2.01", "\xB3", "\x80\x0C", ""},
      {CSimBootFault::kNoReadyLine, "VER.2.01", "\xB3", "\x80\x0C", ""},
  };
  for (const auto& c : cases) {
    Bench f;
    ASSERT_TRUE(f.Ready());
    f.boot->SetFault(c.fault);
    const Answers answers = f.Recover(Path(), c.fault);
    const int name = static_cast<int>(c.fault);
    EXPECT_EQ(answers.version, c.version) << name;
    EXPECT_EQ(answers.echo, c.echo) << name;
    EXPECT_EQ(answers.status, c.status) << name;
    EXPECT_EQ(answers.ready, c.ready) << name;
    EXPECT_GE(f.unit.Transcript().Count(CSimEventKind::kFault), 1u) << name;
  }
}

TEST(SimBootLoader, WrongBytesLengthsAndSpeedsAreRefused) {
  const std::string program = RamProgram();
  const struct {
    const char* name;
    std::function<void(Path&)> change;
    std::string status;
    const char* error;
  } cases[] = {
      {"ID address", [](Path& p) { p.idCheck[1] = '\xDE'; }, "\x80\x04",
       "boot loader: ID check at address 0xDE 0xFF 0x0F"},
      {"ID length", [](Path& p) { p.idCheck = std::string("\xF5\xDF\xFF\x0F\x06", 5) + "123456"; },
       "\x80\x04", "boot loader: ID check of length 6"},
      {"ID code", [](Path& p) { p.idCheck.back() = '\x78'; }, "\x80\x04",
       "boot loader: ID code 0x11 0x22 0x33 0x44 0x55 0x66 0x78 does not match"},
      {"ID check at 9600", [](Path& p) { p.idSpeed = B9600; }, "", nullptr},
      {"program sum", [&](Path& p) { p.download = Download(program, 1); }, "\x80\x0C",
       "boot loader: download sum 0x65, the program sums to 0x64"},
      {"program length", [&](Path& p) { p.download = Download(program + "x"); }, "\x80\x0C",
       "boot loader: download of 169 bytes"},
      {"program bytes",
       [&](Path& p) {
         std::string other = program;
         std::swap(other[0], other[1]);
         p.download = Download(other);
       },
       "\x80\x0C", "boot loader: downloaded program differs"},
      {"loader at 57600", [](Path& p) { p.loaderSpeed = B57600; }, "\x80\x0C",
       " bytes at 57600 baud, expected 115200"},
      {"command byte", [](Path& p) { p.download = "\xF9" + p.download; }, "\x80\x0C",
       "boot loader: unknown command 0xF9"},
  };
  for (const auto& c : cases) {
    Bench f;
    ASSERT_TRUE(f.Ready());
    const Answers answers = f.Recover([&] {
      Path path;
      c.change(path);
      return path;
    }());
    EXPECT_EQ(answers.status, c.status) << c.name;
    if (c.error) {
      ASSERT_TRUE(f.unit.Transcript().WaitForCount(CSimEventKind::kError, 1, kBound)) << c.name;
      // Contained: how many bytes came at the wrong rate depends on the pty's pieces.
      EXPECT_NE(f.Errors().front().find(c.error), std::string::npos)
          << c.name << ": " << f.Errors().front();
    } else {
      EXPECT_GT(f.boot->GarbageBytes(), 0u) << c.name;
    }
    // Only a wrong command byte that the chip skips leaves the path intact.
    EXPECT_EQ(answers.ready, std::string(c.name) == "command byte" ? "Main.Upgrade=MCU" : "")
        << c.name;
  }
}

}  // namespace
