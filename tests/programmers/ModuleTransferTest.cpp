// The common programmer operations against the simulated unit: the boot handshake, the
// windowed block transfer, checksum reads and the retry loop.
#include <gtest/gtest.h>
#include <wx/defs.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

#include "programmers/TransferClock.h"
#include "programmers/TransferRate.h"
#include "sim/SimBlockReceiver.h"
#include "sim/SimFlash.h"
#include "sim/SimModuleLoader.h"
#include "sim/SimModulePiece.h"
#include "support/WaitFor.h"
#include "tests/programmers/ProgrammerFixture.h"

using namespace std::chrono_literals;
using programmertest::AsString;

namespace {

constexpr size_t kLcdLoaderBytes = 1527;
const wxChar* const kLcdReady = wxT("^Main\\.Upgrade=LCD$");
constexpr int kShortAckTimeoutMs = 300;

// A module that takes one image in acknowledged blocks into its flash, standing in for
// any module loader.
class BlockSink : public CSimModulePiece {
 public:
  BlockSink() : CSimModulePiece("sink"), receiver(*this) {}

  void Expect(size_t total, size_t blockSize, int windowBlocks) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_total = total;
    m_blockSize = blockSize;
    m_window = windowBlocks;
  }

  CSimBlockReceiver receiver;
  CSimFlash flash;

 protected:
  void OnStart(CSimLink&) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    receiver.Start(m_total, m_blockSize, m_window);
    flash.Erase(m_total);
  }
  void OnData(CSimLink& link, const uint8_t* data, size_t size) override {
    size_t blockSize;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      blockSize = m_blockSize;
    }
    receiver.Feed(link, data, size, [&](size_t index, const std::string& block) {
      flash.Write(index * blockSize, block);
    });
    if (receiver.HasFailed()) {
      Fail(link, receiver.Failure(), receiver.FailureKind());
    } else if (receiver.IsDone()) {
      Finish(link, 10ms);
    }
  }

 private:
  std::mutex m_mutex;
  size_t m_total = 0;
  size_t m_blockSize = 1;
  int m_window = 1;
};

std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return data;
}

class ModuleTransferTest : public programmertest::ProgrammerFixture {
 protected:
  void SetUp() override {
    ProgrammerFixture::SetUp();
    unit.AddModule(CSimModule::kLcd, sink);
  }

  bool Handshake() {
    return transfer->DownloadModuleLoader(loader.data(), loader.size(), kLcdReady);
  }

  std::shared_ptr<BlockSink> sink = std::make_shared<BlockSink>();
  std::vector<uint8_t> loader = Pattern(kLcdLoaderBytes);
};

// The bytes in the order a sender going from the top down puts them on the line.
std::vector<uint8_t> TopDown(const std::vector<uint8_t>& data, size_t blockSize) {
  std::vector<uint8_t> out;
  for (size_t end = data.size(); end > 0;) {
    const size_t begin = end > blockSize ? end - blockSize : 0;
    out.insert(out.end(), data.begin() + begin, data.begin() + end);
    end = begin;
  }
  return out;
}

TEST_F(ModuleTransferTest, SendBlocksKeepsItsWindowAndSendsAShortLastBlock) {
  using Order = CModuleTransfer::BlockOrder;
  const struct {
    size_t length, blockSize, windowBytes;
    Order order;
  } cases[] = {
      {10000, 1024, 8 * 1024, Order::kUpward},   // short last block of 784 bytes
      {4096, 256, 32 * 256, Order::kUpward},     // whole blocks, window larger than the image
      {5000, 512, 2048, Order::kUpward},         // a window given in bytes
      {10000, 1024, 8 * 1024, Order::kTopDown},  // the short piece is the start, sent last
      {4096, 1024, 2048, Order::kTopDown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.length << "/" << c.blockSize << "/" << static_cast<int>(c.order));
    const int window = static_cast<int>(c.windowBytes / c.blockSize);
    sink->Expect(c.length, c.blockSize, window);
    // Acknowledgements that lag behind make a sender that ignores the window show; held
    // back, they show one that keeps fewer blocks out than it may.
    sink->receiver.SetAckDelay(5ms);
    sink->receiver.SetHoldAcks(true);
    ASSERT_TRUE(Handshake());
    host.gauge.clear();
    const std::vector<uint8_t> data = Pattern(c.length);
    ASSERT_TRUE(
        transfer->SendBlocks(data.data(), data.size(), c.blockSize, c.windowBytes, 2000, c.order))
        << sink->Failure();
    // The sink stores blocks in the order they arrive.
    const std::vector<uint8_t> sent =
        c.order == Order::kTopDown ? TopDown(data, c.blockSize) : data;
    EXPECT_EQ(sink->flash.Bytes(), AsString(sent.data(), sent.size()));
    const size_t blocks = (c.length + c.blockSize - 1) / c.blockSize;
    EXPECT_EQ(sink->receiver.MaxOutstanding(), std::min<int>(window, static_cast<int>(blocks)));
    ASSERT_EQ(host.gauge.size(), blocks);
    EXPECT_EQ(host.gauge.front(), 0);
    EXPECT_TRUE(std::is_sorted(host.gauge.begin(), host.gauge.end()));
    EXPECT_LT(host.gauge.back(), 100);
    EXPECT_EQ(host.timeLeft.back(), -1);  // the note goes when the transfer ends
    ASSERT_TRUE(testsupport::WaitFor(
        [&] { return sink->GetState() == CSimModulePiece::State::kFinished; }));
    ASSERT_TRUE(testsupport::WaitFor([&] { return unit.ActivePiece() == CSimPiece::kTextPiece; }));
  }
}

TEST_F(ModuleTransferTest, SendBlocksOfNothingSendsNothing) {
  const size_t before = unit.Transcript().ReceivedByteCount();
  EXPECT_TRUE(transfer->SendBlocks(nullptr, 0, 256, 1024, 100));
  EXPECT_TRUE(host.gauge.empty());
  EXPECT_EQ(unit.Transcript().ReceivedByteCount(), before);
}

TEST_F(ModuleTransferTest, SendBlocksStopsAtAMissingOrWrongAcknowledgement) {
  for (const CSimBlockFault fault : {CSimBlockFault::kNoAck, CSimBlockFault::kWrongAck}) {
    SCOPED_TRACE(static_cast<int>(fault));
    sink->Expect(8 * 256, 256, 2);
    sink->receiver.SetFault(fault, 3);
    ASSERT_TRUE(Handshake());
    const std::vector<uint8_t> data = Pattern(8 * 256);
    EXPECT_FALSE(transfer->SendBlocks(data.data(), data.size(), 256, 512, kShortAckTimeoutMs));
    // Nothing is sent again, and the window still held: blocks 0 to 5 at most.
    EXPECT_LE(sink->receiver.BlocksReceived(), 6u);
    EXPECT_TRUE(transfer->BreakAndSettle());
    ASSERT_TRUE(testsupport::WaitFor([&] { return unit.ActivePiece() == CSimPiece::kTextPiece; },
                                     testsupport::kWaitLimit));
    sink->receiver.SetFault(CSimBlockFault::kNone);
    Port().Purge();
  }
}

TEST_F(ModuleTransferTest, DownloadModuleLoaderNeedsBothAnswers) {
  const struct {
    CSimLoadFault fault;
    int noiseLines;
    bool ok;
  } cases[] = {
      {CSimLoadFault::kNone, 0, true},
      {CSimLoadFault::kNone, 3, true},  // status lines before each answer are skipped
      {CSimLoadFault::kNoUpgradeOk, 0, false},
      {CSimLoadFault::kNoReadyLine, 0, false},
      {CSimLoadFault::kSilentAfterBoot, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    unit.Modules().SetFault(c.fault);
    unit.Text().SetNoiseLines(c.noiseLines);
    sink->Expect(0, 1, 1);
    testsupport::LogCapture lines;
    EXPECT_EQ(Handshake(), c.ok);
    EXPECT_EQ(lines.Lines(), std::vector<wxString>{c.ok ? "download boot loader OK"
                                                        : "download boot loader error"});
    unit.Text().SetNoiseLines(0);
    ASSERT_TRUE(testsupport::WaitFor([&] { return unit.ActivePiece() == CSimPiece::kTextPiece; },
                                     testsupport::kWaitLimit));
    Port().Purge();
  }
}

TEST_F(ModuleTransferTest, ChecksumReadTakesExactlyFourBigEndianBytes) {
  unit.Send(std::string("\x12\x34\x56\x78\x9A", 5));
  EXPECT_TRUE(transfer->VerifyChecksum(0x12345678, 1000));
  uint8_t rest = 0;
  ASSERT_TRUE(Port().Read(&rest, 1, 1000));
  EXPECT_EQ(rest, 0x9A);

  unit.Send(std::string("\x00\x00\x00\x01", 4));
  EXPECT_FALSE(transfer->VerifyChecksum(2, 1000));  // a mismatch is the caller's to log
  unit.Send(std::string("\x01\x02", 2));
  EXPECT_FALSE(transfer->VerifyChecksum(0x0102, 200));
  EXPECT_TRUE(log.Contains("timeout reading checksum"));

  ASSERT_TRUE(transfer->WriteUInt32(0xA1B2C3D4));
  ASSERT_TRUE(transfer->WriteUInt16(0x12345678 & 0xFFFF));
  ASSERT_TRUE(testsupport::WaitFor([&] { return unit.Transcript().ReceivedByteCount() >= 6; }));
  EXPECT_EQ(unit.Transcript().ReceivedBytes(), std::string("\xA1\xB2\xC3\xD4\x56\x78", 6));
}

TEST_F(ModuleTransferTest, RetryLoopFollowsTheAnswer) {
  const struct {
    std::deque<int> answers;
    int attempts;  // the run succeeds on this attempt, 0 = never
    ProgrammerOutcome target;
    std::vector<wxString> lines;
  } cases[] = {
      {{}, 1, ProgrammerOutcome::Next, {}},
      {{wxYES}, 2, ProgrammerOutcome::Next, {"retry selected"}},
      {{wxNO}, 0, ProgrammerOutcome::Next, {"skip step selected"}},
      {{wxYES, wxCANCEL}, 0, ProgrammerOutcome::GiveUp, {"retry selected", "terminate selected"}},
  };
  for (const auto& c : cases) {
    testsupport::RecordingHost recording;
    recording.answers = c.answers;
    CModuleTransfer retrying(Port(), recording);
    testsupport::LogCapture lines;
    int attempt = 0;
    const ProgrammerOutcome target =
        retrying.RunWithRetry("Video", [&] { return ++attempt == c.attempts; });
    EXPECT_EQ(target, c.target);
    EXPECT_EQ(lines.Lines(), c.lines);
    // A break and a settling pause after every attempt.
    EXPECT_EQ(recording.pauses.size(), static_cast<size_t>(attempt));
  }
  testsupport::RecordingHost asked;
  asked.answers = {wxNO};
  CModuleTransfer retrying(Port(), asked);
  retrying.RunWithRetry("Video MCU", [] { return false; });
  ASSERT_EQ(asked.questions.size(), 1u);
  EXPECT_EQ(asked.questions[0].caption, "Firmware Load Error - Retry?");
  EXPECT_EQ(asked.questions[0].message,
            "An error has occurred loading the Video MCU firmware.  Do you want to retry?\n\n"
            "Press Yes to retry.\nPress No to proceed to the next step.\n"
            "Press Cancel to terminate remaining steps.");
  EXPECT_EQ(asked.questions[0].style, wxYES_NO | wxCANCEL | wxICON_ERROR);
}

TEST_F(ModuleTransferTest, RetryStartsOnACleanLine) {
  sink->Expect(0, 1, 1);
  host.answers = {wxYES};
  int attempt = 0;
  const ProgrammerOutcome target = transfer->RunWithRetry("LCD", [&] {
    if (++attempt == 1) {
      // A failed attempt leaves bytes without a line end behind, such as late
      // acknowledgements; they would stick to the front of "Main.Upgrade=OK".
      unit.Send("OKOK");
      return !testsupport::WaitFor([&] { return unit.Transcript().SentByteCount() >= 4; });
    }
    return Handshake();
  });
  EXPECT_EQ(target, ProgrammerOutcome::Next);
  EXPECT_EQ(attempt, 2);
}

TEST_F(ModuleTransferTest, ClosingWizardStopsATransferBetweenBlocks) {
  sink->Expect(64 * 256, 256, 4);
  ASSERT_TRUE(Handshake());
  const std::vector<uint8_t> data = Pattern(64 * 256);
  host.closing = true;
  EXPECT_FALSE(transfer->SendBlocks(data.data(), data.size(), 256, 1024, 2000));
  EXPECT_EQ(sink->receiver.BlocksReceived(), 0u);
}

TEST_F(ModuleTransferTest, ClosingWizardEndsTheRetryLoopWithoutAStep) {
  host.closing = true;
  int attempts = 0;
  EXPECT_EQ(transfer->RunWithRetry("DSP", [&] { return ++attempts > 5; }),
            ProgrammerOutcome::Stopped);
  EXPECT_EQ(attempts, 1);
  EXPECT_TRUE(host.questions.empty());
}

TEST(TransferArithmetic, PercentAndTimeLeftNeverOverflow) {
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  EXPECT_EQ(Percent(0, 0), 0);
  EXPECT_EQ(Percent(255 * 1024, 256 * 1024), 99);
  EXPECT_EQ(Percent(3'000'000'000ULL, 4'000'000'000ULL), 75);
  EXPECT_EQ(Percent(kMax / 2, kMax), 49);
  EXPECT_EQ(Percent(kMax, kMax), 100);

  const auto start = CTransferClock::Clock::now();
  const CTransferClock clock(1000, start);
  EXPECT_EQ(clock.SecondsLeft(0, start + 10s), -1);      // nothing measured yet
  EXPECT_EQ(clock.SecondsLeft(500, start + 100ms), -1);  // too short to tell
  EXPECT_EQ(clock.SecondsLeft(250, start + 10s), 30);
  EXPECT_EQ(clock.SecondsLeft(1000, start + 10s), 0);
  EXPECT_EQ(CTransferClock(kMax, start).SecondsLeft(1, start + 1h), 359999);
}

// A window of blocks goes out at once, then one block per acknowledgement at the line's
// 10 kB/s: the rate shown is the line's, and none before the burst has left the window.
TEST(TransferArithmetic, RateLeavesTheFirstBurstOut) {
  const auto start = CTransferRate::Clock::now();
  CTransferRate rate;
  rate.Start(start);
  rate.Add(8192, start + 1ms);
  EXPECT_LT(rate.BytesPerSecond(), 0);
  uint64_t sent = 8192;
  for (auto at = start + 100ms; at <= start + 4900ms; at += 100ms) rate.Add(sent += 1000, at);
  EXPECT_LT(rate.BytesPerSecond(), 0) << "shown before the burst left the window";
  for (auto at = start + 5s; at <= start + 12s; at += 100ms) rate.Add(sent += 1000, at);
  EXPECT_NEAR(rate.BytesPerSecond(), 10000.0, 1.0);
  // A stall shows as a falling rate, not as the average of the whole transfer.
  rate.Add(sent, start + 15s);
  EXPECT_NEAR(rate.BytesPerSecond(), 4000.0, 1.0);
}

}  // namespace
