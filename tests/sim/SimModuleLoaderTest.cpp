// The simulated unit's boot handshake and module-loader base through a raw descriptor on
// its slave: loader lengths and ready lines, stage faults, the return to text mode, the
// block receiver's window check and faults, the flash model and checksum answers.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "RawPort.h"
#include "sim/SimBlockReceiver.h"
#include "sim/SimFlash.h"
#include "sim/SimUnit.h"
#include "support/WaitFor.h"

namespace {

using namespace std::chrono_literals;
using simtest::RawPort;

// Upper bound for each wait on the unit's transcript in this file; waits that must outlast the
// unit's return to text mode use kReturnBound instead.
constexpr auto kBound = testsupport::kWaitLimit;
// Longer than the unit's quiet spell before it returns to text mode.
constexpr auto kReturnBound = CSimModulePiece::kQuietReturn + kBound;
// The boot command framed by carriage returns on both sides, so it goes out as a line of its own.
const std::string kBoot = "\rMain.Upgrade=Boot\r";

// Bytes of a made-up loader or image, CR and LF included.
std::string Pattern(size_t length, unsigned seed = 1) {
  std::string bytes(length, '\0');
  // Byte i is i*7 + seed*13 + i/251, truncated to a char: seed 1 gives 13 (a CR) first, then 20,
  // 27. The i/251 term keeps bytes i and i+256 from matching, since i*7 alone repeats every 256
  // bytes.
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 7 + seed * 13 + i / 251));
  return bytes;
}

// Stands for a module: records what it was given and answers each chunk with "ack".
class EchoModule : public CSimModulePiece {
 public:
  EchoModule() : CSimModulePiece("echo") {}
  // Returns a copy taken under the lock, so the caller never reads the string while OnData appends
  // to it.
  std::string Received() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
  }

 protected:
  // Each load starts from an empty record, so Received shows only the latest load's bytes.
  void OnStart(CSimLink&) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_received.clear();
  }
  void OnData(CSimLink& link, const uint8_t* data, size_t size) override {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_received.append(reinterpret_cast<const char*>(data), size);
      // Answers only once at least 3 bytes are in: "xy" and then "z" get one "ack", sent on the
      // third byte.
      if (m_received.size() < 3) return;
    }
    // Called after the locked block ends, so the mutex is not held while answering and finishing.
    Answer(link, "ack");
    Finish(link, 0ms);
  }

 private:
  // Mutable so the const Received can lock it.
  mutable std::mutex m_mutex;
  std::string m_received;
};

class ModuleLoaderTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(unit.IsOk()) << unit.Error();
    ASSERT_TRUE(port.IsOpen());
  }
  // Passes once the text piece is active again within kReturnBound, which is the quiet spell plus
  // kBound.
  bool BackInText() {
    return unit.Transcript().WaitUntil([&] { return unit.ActivePiece() == CSimPiece::kTextPiece; },
                                       kReturnBound);
  }
  std::vector<std::string> Texts(CSimEventKind kind) const { return unit.Transcript().Texts(kind); }

  CSimUnit unit;
  // Declared after unit, so the unit and its slave path exist when the port opens, and the port
  // closes before the unit is destroyed.
  RawPort port{unit.SlavePath(), B115200};
};

TEST(SimModuleLoader, EachLoaderLengthGetsItsReadyLineAndTheModuleGetsTheLine) {
  const struct {
    CSimModule module;
    size_t length;
    const char* ready;
  } cases[] = {
      {CSimModule::kMcu, 2815, "Main.Upgrade=MCU"},
      {CSimModule::kLcd, 1527, "Main.Upgrade=LCD"},
      {CSimModule::kDsp, 2011, "Main.Upgrade=DSP"},
      {CSimModule::kDq34, 1733, "Main.Upgrade=DQ34"},
      {CSimModule::kLw82, 2429, "Main.Upgrade=LW82"},
      {CSimModule::kLw82r, 2573, "Main.Upgrade=LW82R"},
      {CSimModule::kZp61, 2163, "Main.Upgrade=ZP61"},
      {CSimModule::kVideoMcu, 2559, "Video.Upgrade=MCU"},
      {CSimModule::kVideoVxp, 4339, "Video.Upgrade=VXP"},
      {CSimModule::kLumora, 2191, "Main.Upgrade=Lumora"},
  };
  for (const auto& c : cases) {
    CSimUnit unit;
    // The module under test; the second one added below has a different length, so a wrong choice
    // would show as a wrong ready line or an empty Received.
    auto module = std::make_shared<EchoModule>();
    unit.AddModule(c.module, module);
    // Another module registered too: the length alone chooses.
    unit.AddModule(c.module == CSimModule::kMcu ? CSimModule::kLcd : CSimModule::kMcu,
                   std::make_shared<EchoModule>());
    RawPort port(unit.SlavePath(), B115200);
    ASSERT_TRUE(port.Write(kBoot));
    EXPECT_EQ(port.ReadLine(), "Main.Upgrade=OK") << c.ready;
    // Exactly the module's loader length; the length is what picks the module.
    ASSERT_TRUE(port.Write(Pattern(c.length)));
    EXPECT_EQ(port.ReadLine(), c.ready);
    // Three bytes, exactly what EchoModule needs before it answers.
    ASSERT_TRUE(port.Write("xyz"));
    EXPECT_EQ(port.Read(4), "\nack") << c.ready;  // the ready line's LF first
    EXPECT_EQ(module->Received(), "xyz") << c.ready;
    // Only this case's loader was recorded, because each case builds a fresh unit.
    EXPECT_EQ(unit.Modules().LoaderLengths(), std::vector<size_t>{c.length});
    EXPECT_EQ(CSimModuleLoader::Info(c.module).loaderBytes, c.length);
    // Finished: back to the text protocol.
    EXPECT_TRUE(unit.Transcript().WaitUntil(
        [&] { return unit.ActivePiece() == CSimPiece::kTextPiece; }, kBound));
  }
}

TEST_F(ModuleLoaderTest, LoaderWithoutAModuleGetsNoReadyLineAndTheUnitReturnsToText) {
  // Only the MCU module exists: 2814 and 2816 are one off its 2815, and 2011 is the DSP length
  // with no DSP piece added.
  unit.AddModule(CSimModule::kMcu, std::make_shared<EchoModule>());
  const struct {
    size_t length;
    const char* error;
  } cases[] = {
      {2814, "module loader: loader of 2814 bytes: no module has that length"},
      {2816, "module loader: loader of 2816 bytes: no module has that length"},
      {2011, "module loader: loader of 2011 bytes (Main.Upgrade=DSP): no module piece"},
  };
  // The transcript keeps errors from earlier cases, so each case waits for one more error than the
  // last and checks the newest with back().
  size_t errors = 0;
  for (const auto& c : cases) {
    ASSERT_TRUE(port.Write(kBoot));
    EXPECT_EQ(port.ReadLine(), "Main.Upgrade=OK");
    ASSERT_TRUE(port.Write(Pattern(c.length)));
    ASSERT_TRUE(unit.Transcript().WaitForCount(CSimEventKind::kError, ++errors, kBound));
    EXPECT_EQ(Texts(CSimEventKind::kError).back(), c.error);
    ASSERT_TRUE(BackInText()) << c.length;
    // Nothing but the handshake's lines went out, and the text protocol answers again.
    ASSERT_TRUE(port.Write("\rMain.Model?\r"));
    EXPECT_EQ(port.ReadLine(), "Main.Model=Q86");
  }
  // Three handshake answers and three model answers, and no ready line in any case.
  EXPECT_EQ(Texts(CSimEventKind::kSentLine),
            (std::vector<std::string>{"Main.Upgrade=OK", "Main.Model=Q86", "Main.Upgrade=OK",
                                      "Main.Model=Q86", "Main.Upgrade=OK", "Main.Model=Q86"}));
}

TEST(SimModuleLoader, StageFaultsWithholdTheirLine) {
  const struct {
    CSimLoadFault fault;
    bool ok;
    bool ready;
  } cases[] = {
      {CSimLoadFault::kNone, true, true},
      {CSimLoadFault::kSilentAfterBoot, false, false},
      {CSimLoadFault::kNoUpgradeOk, false, true},
      {CSimLoadFault::kNoReadyLine, true, false},
  };
  for (const auto& c : cases) {
    CSimUnit unit;
    unit.AddModule(CSimModule::kDsp, std::make_shared<EchoModule>());
    unit.Modules().SetFault(c.fault);
    RawPort port(unit.SlavePath(), B115200);
    ASSERT_TRUE(port.Write(kBoot));
    // The loader goes out regardless, as a careless loader would send it.
    ASSERT_TRUE(unit.Transcript().WaitForCount(CSimEventKind::kSwitch, 1, kBound));
    ASSERT_TRUE(port.Write(Pattern(2011)));
    std::vector<std::string> expected;
    if (c.ok) expected.push_back("Main.Upgrade=OK");
    if (c.ready) expected.push_back("Main.Upgrade=DSP");
    // Waits until the loader has been counted and the sent lines have reached the expected number,
    // so the exact comparison below does not race the unit.
    EXPECT_TRUE(unit.Transcript().WaitUntil(
        [&] {
          return !unit.Modules().LoaderLengths().empty() &&
                 unit.Transcript().Count(CSimEventKind::kSentLine) == expected.size();
        },
        kBound));
    EXPECT_EQ(unit.Transcript().Texts(CSimEventKind::kSentLine), expected)
        << static_cast<int>(c.fault);
    // One fault event per withheld line: kSilentAfterBoot withholds both and expects 2, kNone
    // expects 0.
    EXPECT_EQ(unit.Transcript().Count(CSimEventKind::kFault), size_t{!c.ok} + size_t{!c.ready});
  }
}

TEST_F(ModuleLoaderTest, FailedLoadReturnsToTextAfterAQuietSpellAndARetrySucceeds) {
  auto module = std::make_shared<EchoModule>();
  unit.AddModule(CSimModule::kLcd, module);
  unit.Modules().SetFault(CSimLoadFault::kNoReadyLine);
  ASSERT_TRUE(port.Write(kBoot));
  EXPECT_EQ(port.ReadLine(), "Main.Upgrade=OK");
  ASSERT_TRUE(port.Write(Pattern(1527)));
  // The fault marks the missing ready line; only after it does the quiet spell begin.
  ASSERT_TRUE(unit.Transcript().WaitForCount(CSimEventKind::kFault, 1, kBound));
  // Bytes during the quiet spell are swallowed and restart it.
  ASSERT_TRUE(port.Write("\rMain.Upgrade=Boot\r"));
  ASSERT_TRUE(BackInText());
  const auto events = unit.Transcript().Events();
  // The failed state and reason stay readable after the unit is back in text mode.
  EXPECT_EQ(unit.Modules().GetState(), CSimModulePiece::State::kFailed);
  EXPECT_EQ(unit.Modules().Failure(), "loader of 1527 bytes: no ready line");

  // Clearing the fault lets the same unit and port load the same module again.
  unit.Modules().SetFault(CSimLoadFault::kNone);
  ASSERT_TRUE(port.Write(kBoot));
  EXPECT_EQ(port.ReadLine(), "Main.Upgrade=OK");
  ASSERT_TRUE(port.Write(Pattern(1527)));
  EXPECT_EQ(port.ReadLine(), "Main.Upgrade=LCD");
  // One load is expected, although two loaders of 1527 bytes were sent.
  EXPECT_EQ(module->Loads(), 1);
  // Only two boot stages: the boot command sent during the quiet spell was swallowed and never
  // started a handshake.
  EXPECT_EQ(
      unit.Transcript().Texts(CSimEventKind::kStage),
      (std::vector<std::string>{"module loader: boot", "module loader: back to the text protocol",
                                "module loader: boot",
                                "module loader: loader of 1527 bytes, ready Main.Upgrade=LCD"}));
}

TEST_F(ModuleLoaderTest, LoaderAtAnotherRateFailsAndALoaderThatNeverComesIsGivenUp) {
  unit.AddModule(CSimModule::kMcu, std::make_shared<EchoModule>());
  ASSERT_TRUE(port.Write(kBoot));
  EXPECT_EQ(port.ReadLine(), "Main.Upgrade=OK");
  // The handshake finished at 115200; the loader now comes at 57600 while the unit expects 115200.
  ASSERT_TRUE(port.SetSpeed(B57600));
  ASSERT_TRUE(port.Write(Pattern(2815)));
  ASSERT_TRUE(BackInText());
  // However the pty cut the write up, the first piece at the wrong rate fails the load.
  EXPECT_NE(unit.Modules().Failure().find(" bytes at 57600 baud, expected 115200"),
            std::string::npos)
      << unit.Modules().Failure();

  ASSERT_TRUE(port.SetSpeed(B115200));
  // A boot with no loader after it: the unit gives up after its quiet spell and records why.
  ASSERT_TRUE(port.Write(kBoot));
  EXPECT_EQ(port.ReadLine(), "Main.Upgrade=OK");
  ASSERT_TRUE(BackInText());
  EXPECT_EQ(unit.Modules().Failure(), "the loader went quiet");
}

TEST(SimModuleLoader, PacedLoaderIsCountedWholeAtTheLineRate) {
  CSimUnit unit;
  // Paces at the slave's rate, which the port sets to 115200.
  unit.SetPacingBaud(CSimUnit::kPaceAtSlaveRate);
  unit.AddModule(CSimModule::kVideoVxp, std::make_shared<EchoModule>());
  RawPort port(unit.SlavePath(), B115200);
  ASSERT_TRUE(port.Write(kBoot));
  EXPECT_EQ(port.ReadLine(), "Main.Upgrade=OK");
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(port.Write(Pattern(4339)));
  EXPECT_EQ(port.ReadLine(kBound.count() * 1000), "Video.Upgrade=VXP");
  // 4339 bytes and the 19-byte ready line at 11520 bytes/s.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 4339 * 86805ns);
}

// A module receiving an image in acknowledged blocks into its flash, then answering the
// sum of the image as its checksum.
class BlockModule : public CSimModulePiece {
 public:
  BlockModule(size_t total, size_t blockSize, int window)
      : CSimModulePiece("blocks"), m_total(total), m_blockSize(blockSize), m_window(window) {}
  // Declared before m_total, m_blockSize and m_window, so it is built before them and gets only
  // the module here; the sizes reach it in OnStart.
  CSimBlockReceiver receiver{*this};
  CSimFlash flash;

 protected:
  void OnStart(CSimLink&) override {
    // Each load starts on erased flash of m_total bytes, so bytes from an earlier load cannot pass
    // the checks.
    flash.Erase(m_total);
    receiver.Start(m_total, m_blockSize, m_window);
  }
  void OnData(CSimLink& link, const uint8_t* data, size_t size) override {
    // The callback gets each completed block's index; block 10 of a 256-byte layout lands at
    // offset 2560.
    receiver.Feed(link, data, size, [this](size_t index, const std::string& block) {
      flash.Write(index * m_blockSize, block);
    });
    // Failure is checked before completion, so a failed load never answers a checksum.
    if (receiver.HasFailed()) {
      Fail(link, receiver.Failure(), receiver.FailureKind());
    } else if (receiver.IsDone()) {
      uint32_t sum = 0;
      // A plain byte sum over the whole flash, wrapping at 2^32, sent big-endian by
      // AnswerChecksum.
      for (const char c : flash.Bytes()) sum += static_cast<uint8_t>(c);
      AnswerChecksum(link, sum);
      Finish(link, 0ms);
    }
  }

 private:
  const size_t m_total;
  const size_t m_blockSize;
  const int m_window;
};

class BlockReceiverTest : public testing::Test {
 protected:
  static constexpr size_t kBlock = 256;
  static constexpr int kWindow = 4;
  // 2660 bytes: ten full blocks and an eleventh of 100 bytes, so a good load gets 11
  // acknowledgements.
  static constexpr size_t kTotal = 10 * kBlock + 100;  // a short last block

  void SetUp() override {
    ASSERT_TRUE(unit.IsOk()) << unit.Error();
    unit.AddModule(CSimModule::kDq34, module);
    // Switches straight to the DQ34 piece, so these tests skip the boot handshake and loader.
    ASSERT_TRUE(unit.SwitchTo(CSimModuleLoader::Info(CSimModule::kDq34).pieceName));
  }
  // Sends the image as a windowed sender that waits for an "OK" once window blocks are
  // out; returns the acknowledgements read, stopping at the first that is not "OK".
  std::string Send(int window) {
    std::string acks;
    int outstanding = 0;
    for (size_t sent = 0; sent < image.size(); sent += kBlock) {
      // Before block 4 with window 4, blocks 0 to 3 are out; one acknowledgement is read first,
      // keeping at most window blocks unacknowledged.
      if (outstanding >= window) {
        const std::string ack = port.Read(2);
        acks += ack;
        if (ack != "OK") return acks;
        --outstanding;
      }
      // The last substr is 100 bytes, the short last block.
      if (!port.Write(image.substr(sent, kBlock))) return acks;
      ++outstanding;
    }
    // Drains the acknowledgements still owed after the last write.
    for (; outstanding > 0; --outstanding) {
      const std::string ack = port.Read(2);
      acks += ack;
      if (ack != "OK") return acks;
    }
    return acks;
  }
  static std::string Acks(int count) {
    std::string acks;
    for (int i = 0; i < count; ++i) acks += "OK";
    return acks;
  }

  CSimUnit unit;
  std::shared_ptr<BlockModule> module = std::make_shared<BlockModule>(kTotal, kBlock, kWindow);
  RawPort port{unit.SlavePath(), B115200};
  const std::string image = Pattern(kTotal, 5);
};

TEST_F(BlockReceiverTest, WindowedSenderFillsTheFlashAndGetsTheChecksum) {
  // Slow acknowledgements let the sender use its whole window.
  module->receiver.SetAckDelay(20ms);
  EXPECT_EQ(Send(kWindow), Acks(11));
  uint32_t sum = 0;
  for (const char c : image) sum += static_cast<uint8_t>(c);
  const std::string expected = {static_cast<char>(sum >> 24), static_cast<char>(sum >> 16),
                                static_cast<char>(sum >> 8), static_cast<char>(sum)};
  EXPECT_EQ(port.Read(4), expected);
  EXPECT_EQ(module->flash.Bytes(), image);
  EXPECT_EQ(module->receiver.MaxOutstanding(), kWindow);
  EXPECT_EQ(module->GetState(), CSimModulePiece::State::kFinished);
  EXPECT_EQ(unit.Transcript().Count(CSimEventKind::kBlock), 11u);
  EXPECT_EQ(unit.Transcript().Texts(CSimEventKind::kBlock).back(), "blocks: block 10: 100 bytes");
}

TEST_F(BlockReceiverTest, SenderBeyondTheWindowFailsTheLoad) {
  module->receiver.SetAckDelay(100ms);
  // A window one larger than the receiver's: 100 ms late acknowledgements let block 4 go out while
  // 0 to 3 are unacknowledged, five counting block 4.
  const std::string acks = Send(kWindow + 1);
  EXPECT_NE(acks, Acks(11));
  ASSERT_TRUE(unit.Transcript().WaitForCount(CSimEventKind::kError, 1, kBound));
  EXPECT_EQ(module->Failure(), "block 4 sent with 5 blocks unacknowledged, window 4");
  EXPECT_EQ(module->receiver.MaxOutstanding(), kWindow + 1);
  EXPECT_TRUE(unit.Transcript().WaitUntil(
      [&] { return unit.ActivePiece() == CSimPiece::kTextPiece; }, kReturnBound));
}

TEST_F(BlockReceiverTest, WrongChecksumIsOffByOne) {
  module->SetWrongChecksum(true);
  EXPECT_EQ(Send(kWindow), Acks(11));
  // Starting at 1 gives the off-by-one sum; only its low byte, the last of the four big-endian
  // bytes, is compared.
  uint32_t sum = 1;
  for (const char c : image) sum += static_cast<uint8_t>(c);
  EXPECT_EQ(port.Read(4).back(), static_cast<char>(sum));
  EXPECT_EQ(unit.Transcript().Count(CSimEventKind::kFault), 1u);
}

TEST(SimBlockReceiver, FaultsAtBlockN) {
  const struct {
    CSimBlockFault fault;
    size_t block;
    const char* acks;
    const char* failure;
  } cases[] = {
      {CSimBlockFault::kNoAck, 2, "OKOK", "no acknowledgement at block 2"},
      {CSimBlockFault::kNoAck, 0, "", "no acknowledgement at block 0"},
      {CSimBlockFault::kWrongAck, 1, "OKNO", "wrong acknowledgement at block 1"},
      {CSimBlockFault::kHangUp, 3, "OKOKOK", "hang-up at block 3"},
  };
  for (const auto& c : cases) {
    CSimUnit unit;
    // Eight 64-byte blocks with window 1, so the sender waits for each acknowledgement before the
    // next block.
    auto module = std::make_shared<BlockModule>(8 * 64, 64, 1);
    unit.AddModule(CSimModule::kLcd, module);
    module->receiver.SetFault(c.fault, c.block);
    ASSERT_TRUE(unit.SwitchTo(CSimModuleLoader::Info(CSimModule::kLcd).pieceName));
    RawPort port(unit.SlavePath(), B115200);
    const std::string image = Pattern(8 * 64);
    std::string acks;
    for (size_t block = 0; block < 8; ++block) {
      ASSERT_TRUE(port.Write(image.substr(block * 64, 64)));
      // A short wait, so a withheld acknowledgement returns "" quickly and ends the loop.
      const std::string ack = port.Read(2, 300);
      acks += ack;
      // "NO" from kWrongAck and an empty read from kNoAck or kHangUp both stop here.
      if (ack != "OK") break;
    }
    EXPECT_EQ(acks, c.acks) << c.failure;
    EXPECT_TRUE(unit.Transcript().WaitForCount(CSimEventKind::kFault, 1, kBound)) << c.failure;
    EXPECT_EQ(module->Failure(), c.failure);
    EXPECT_EQ(unit.IsHungUp(), c.fault == CSimBlockFault::kHangUp) << c.failure;
    // What arrived before the fault is in the flash.
    EXPECT_EQ(module->flash.Bytes().substr(0, 64 * (c.block + 1)),
              image.substr(0, 64 * (c.block + 1)));
  }
}

}  // namespace
