// The simulated unit on its own, through a raw descriptor on its slave: the text
// protocol's answers and framing, its faults, the baud-rate check, hang-up, a pulled
// adapter and the hand-over of the line to another protocol piece.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "RawPort.h"
#include "sim/SimUnit.h"
#include "support/WaitFor.h"

namespace {

using namespace std::chrono_literals;
using simtest::RawPort;
using Clock = std::chrono::steady_clock;

// Transcript waits in this file give up after this shared limit, so a missing event fails the test
// instead of hanging it.
constexpr auto kBound = testsupport::kWaitLimit;

class SimUnitTest : public testing::Test {
 protected:
  // A unit that failed to start or a port that did not open is reported here, before any test
  // blames the protocol for silence.
  void SetUp() override {
    ASSERT_TRUE(unit.IsOk()) << unit.Error();
    ASSERT_TRUE(port.IsOpen());
  }
  // What the unit sent as lines, in order.
  std::vector<std::string> Sent() const {
    return unit.Transcript().Texts(CSimEventKind::kSentLine);
  }

  CSimUnit unit;
  // Built after unit because members initialise in declaration order, so SlavePath() is read from
  // a unit that already exists.
  RawPort port{unit.SlavePath(), B115200};
};

TEST_F(SimUnitTest, AnswersTheIdentityKeysAndNothingForAnAbsentModule) {
  const struct {
    const char* key;
    const char* answer;
  } cases[] = {
      {"Main.Model", "Main.Model=Q86"},           {"Main.Build", "Main.Build=Q86_LW82R"},
      {"Main.Serial", "Main.Serial=Q86-0012345"}, {"Video.Config", "Video.Config=20000001"},
      {"Main.Power", "Main.Power=Off"},           {"Main.Version", "Main.Version=v1.40"},
      {"LCD.Version", "LCD.Version=v1.12"},       {"DSP.Version", "DSP.Version=v1.05"},
      {"Video.Version", "Video.Version=v2.03"},   {"Lumora.Version", "Lumora.Version=v3.6.2"},
      {"main.model", "Main.Model=Q86"},  // keys compare ignoring case
  };
  for (const auto& c : cases) {
    // The leading CR ends any partial line still pending on the unit's side; the empty line it
    // makes is not recorded, as the framing test shows.
    ASSERT_TRUE(port.Write(std::string("\r") + c.key + "?\r"));
    EXPECT_EQ(port.ReadLine(), c.answer) << c.key;
  }
  // The absent module stays silent: the next line is the answer to the query after it.
  ASSERT_TRUE(port.Write("\rVideo.Version.MCU?\r\rMain.Model?\r"));
  EXPECT_EQ(port.ReadLine(), "Main.Model=Q86");
}

TEST_F(SimUnitTest, SplitsCommandsOnCrOrLfAndFramesAnswersWithCrLf) {
  // "\r\n\r" makes no lines, a bare LF ends a line like CR does, and "\r\r\n" adds nothing, so
  // three commands in should give exactly three received lines.
  ASSERT_TRUE(port.Write("\r\n\rMain.Model?\nMain.Power=On\r\r\nMain.Power?\r"));
  ASSERT_TRUE(unit.Transcript().WaitForCount(CSimEventKind::kSentLine, 3, kBound));
  EXPECT_EQ(unit.Transcript().Texts(CSimEventKind::kReceivedLine),
            (std::vector<std::string>{"Main.Model?", "Main.Power=On", "Main.Power?"}));
  // The exact byte string shows that each answer ends in CRLF and nothing else is sent; the poll
  // is needed because sent bytes can lag the recorded lines.
  const std::string wire = "Main.Model=Q86\r\nMain.Power=On\r\nMain.Power=On\r\n";
  EXPECT_TRUE(
      unit.Transcript().WaitUntil([&] { return unit.Transcript().SentBytes() == wire; }, kBound));
}

TEST_F(SimUnitTest, GroupQueryAnswersEveryKeyOfTheGroupAndSetCommandsAreStored) {
  ASSERT_TRUE(port.Write("\rMain.Volume=-35\r"));
  // A set command is answered with the stored value, and the lower-case lookup on the next line
  // shows that stored keys also ignore case.
  EXPECT_EQ(port.ReadLine(), "Main.Volume=-35");  // the confirmation the settings restore awaits
  EXPECT_EQ(unit.Text().Value("main.volume"), "-35");
  // The group answer has no end marker, so the Video.Config query after it acts as a sentinel:
  // reading stops at the first line starting with "Video" or at an empty read.
  ASSERT_TRUE(port.Write("\rMain?\r\rVideo.Config?\r"));
  std::vector<std::string> lines;
  for (std::string line = port.ReadLine(); !line.empty() && line.rfind("Video", 0) != 0;
       line = port.ReadLine()) {
    lines.push_back(line);
  }
  // The expected group comes back sorted by key and includes Main.Volume, stored just above.
  EXPECT_EQ(lines, (std::vector<std::string>{"Main.Build=Q86_LW82R", "Main.Model=Q86",
                                             "Main.Power=Off", "Main.Serial=Q86-0012345",
                                             "Main.Version=v1.40", "Main.Volume=-35"}));
}

TEST_F(SimUnitTest, FaultsShapeWhatTheUnitSends) {
  const struct {
    const char* name;
    std::function<void(CSimTextProtocol&)> setUp;
    const char* query;
    std::vector<std::string> sent;
  } cases[] = {
      {"echo",
       [](CSimTextProtocol& t) { t.SetEcho(true); },
       "Main.Build?",
       {"Main.Build?", "Main.Build=Q86_LW82R"}},
      {"noise",
       [](CSimTextProtocol& t) {
         t.SetNoiseLines(2);
         t.SetNoiseTexts({"A.B=1", "C"});
       },
       "Main.Build?",
       {"A.B=1", "C", "Main.Build=Q86_LW82R"}},
      {"upper case",
       [](CSimTextProtocol& t) { t.SetUpperCaseKeys(true); },
       "Main.Serial?",
       {"MAIN.SERIAL=Q86-0012345"}},
      {"every dot",
       [](CSimTextProtocol& t) { t.SetWrongAnswer(CSimWrongAnswer::kDotReplaced); },
       "Video.Version.MCU?",
       {"Video_Version_MCU=v9.99"}},
      {"last dot",
       [](CSimTextProtocol& t) { t.SetWrongAnswer(CSimWrongAnswer::kLastDotReplaced); },
       "Video.Version.MCU?",
       {"Video.Version_MCU=v9.99"}},
      {"other key",
       [](CSimTextProtocol& t) { t.SetWrongAnswer(CSimWrongAnswer::kOtherKey); },
       "Main.Build?",
       {"Main.Model=Q86"}},
      {"confirmation",
       [](CSimTextProtocol& t) { t.SetUpperCaseKeys(true); },
       "Zone2.Mute=On",
       {"ZONE2.MUTE=On"}},
  };
  // Each case runs on a unit of its own so that one fault setting cannot carry into the next case
  // or into the fixture's unit.
  for (const auto& c : cases) {
    CSimUnit fresh;
    RawPort line(fresh.SlavePath(), B115200);
    // Video.Version.MCU is absent by default, so it is given a value here so that the
    // dot-replacing cases have an answer to distort.
    fresh.Text().SetValue("Video.Version.MCU", "v9.99");
    c.setUp(fresh.Text());
    ASSERT_TRUE(line.Write(std::string("\r") + c.query + "\r"));
    // Lines are read first and then compared with the whole transcript, so an extra line sent
    // after the expected ones also fails the case.
    for (const std::string& expected : c.sent) EXPECT_EQ(line.ReadLine(), expected) << c.name;
    EXPECT_EQ(fresh.Transcript().Texts(CSimEventKind::kSentLine), c.sent) << c.name;
  }
}

TEST_F(SimUnitTest, SilentUnitRecordsTheLineAndSendsNothing) {
  unit.Text().SetSilent(true);
  unit.Text().SetEcho(true);
  ASSERT_TRUE(port.Write("\rMain.Model?\r"));
  // Waiting until the line is recorded keeps the query from being handled after silence is
  // switched off, which would leave an answer and break the next read.
  ASSERT_TRUE(unit.Transcript().WaitForCount(CSimEventKind::kReceivedLine, 1, kBound));
  unit.Text().SetSilent(false);
  ASSERT_TRUE(port.Write("\rMain.Build?\r"));
  EXPECT_EQ(port.ReadLine(), "Main.Build?");  // the first query left nothing behind
  EXPECT_EQ(port.ReadLine(), "Main.Build=Q86_LW82R");
}

TEST_F(SimUnitTest, AnswerDelayHoldsTheAnswerButNotTheEcho) {
  constexpr auto kDelay = 1000ms;  // long enough that the echo is surely out before it
  unit.Text().SetEcho(true);
  unit.Text().SetAnswerDelay(kDelay);
  // Timing starts before the write, so the echo must arrive within the delay while the answer must
  // take at least the full delay.
  const auto start = Clock::now();
  ASSERT_TRUE(port.Write("\rMain.Model?\r"));
  EXPECT_EQ(port.ReadLine(), "Main.Model?");
  EXPECT_LT(Clock::now() - start, kDelay);
  EXPECT_EQ(port.ReadLine(), "Main.Model=Q86");
  EXPECT_GE(Clock::now() - start, kDelay);
}

TEST_F(SimUnitTest, PeriodicNoiseKeepsComing) {
  unit.Text().SetNoiseTexts({"Main.Status=Idle"});
  unit.Text().SetNoiseInterval(20ms);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(port.ReadLine(), "Main.Status=Idle");
  // The interval is set back to zero so the periodic lines stop before the unit is torn down.
  unit.Text().SetNoiseInterval(0ms);
}

TEST_F(SimUnitTest, LinesAtAnotherBaudRateAreIgnoredAndCounted) {
  // Changing the port's speed changes the slave's baud as the unit sees it, which the next check
  // confirms.
  ASSERT_TRUE(port.SetSpeed(B9600));
  EXPECT_EQ(unit.SlaveBaud(), 9600);
  ASSERT_TRUE(port.Write("\rMain.Model?\r"));
  // A line read at a baud other than 115200 is recorded as a wrong-baud line and never answered.
  ASSERT_TRUE(unit.Transcript().WaitForCount(CSimEventKind::kWrongBaudLine, 1, kBound));
  EXPECT_EQ(unit.Transcript().Texts(CSimEventKind::kWrongBaudLine),
            std::vector<std::string>{"Main.Model?"});

  ASSERT_TRUE(port.SetSpeed(B115200));
  ASSERT_TRUE(port.Write("\rMain.Build?\r"));
  EXPECT_EQ(port.ReadLine(), "Main.Build=Q86_LW82R");  // the ignored query left nothing

  // With the check off, 57600 is answered, and the wrong-baud count stays at the one line from
  // before.
  unit.SetBaudCheck(false);
  ASSERT_TRUE(port.SetSpeed(B57600));
  ASSERT_TRUE(port.Write("\rMain.Model?\r"));
  EXPECT_EQ(port.ReadLine(), "Main.Model=Q86");
  EXPECT_EQ(unit.Transcript().Count(CSimEventKind::kWrongBaudLine), 1u);
}

TEST_F(SimUnitTest, OverlongLineIsDiscardedAndTheUnitCarriesOn) {
  // The overlong line is 100 bytes past the limit and ends in CR, so it is dropped and counted
  // once, and the next query starts from a clean line.
  ASSERT_TRUE(port.Write(std::string(CSimTextProtocol::kMaxLineBytes + 100, 'x') + "\r"));
  ASSERT_TRUE(port.Write("\rMain.Model?\r"));
  EXPECT_EQ(port.ReadLine(), "Main.Model=Q86");
  EXPECT_EQ(unit.Transcript().Count(CSimEventKind::kOverlongLine), 1u);
}

TEST_F(SimUnitTest, HangUpClosesTheLine) {
  // After a limit of 2 lines, the second query triggers the hang-up before it is answered, leaving
  // one sent line and a unit that reports itself not ok.
  unit.Text().SetHangUpAfterLines(2);
  ASSERT_TRUE(port.Write("\rMain.Model?\r"));
  EXPECT_EQ(port.ReadLine(), "Main.Model=Q86");
  ASSERT_TRUE(port.Write("\rMain.Build?\r"));
  EXPECT_TRUE(port.SeesHangUp());
  EXPECT_TRUE(unit.IsHungUp());
  EXPECT_FALSE(unit.IsOk());
  EXPECT_EQ(unit.Transcript().Count(CSimEventKind::kHangUp), 1u);
  EXPECT_EQ(unit.Transcript().Count(CSimEventKind::kSentLine), 1u);  // the second went unanswered
}

TEST(SimUnitHangUp, OnDemandFromAnotherThread) {
  CSimUnit unit;
  RawPort port(unit.SlavePath(), B115200);
  unit.HangUp();
  EXPECT_TRUE(port.SeesHangUp());
  EXPECT_TRUE(unit.Transcript().WaitForCount(CSimEventKind::kHangUp, 1, kBound));
}

TEST(SimUnitUnplug, TheUnitRunsOnAndIsReachedAgainOnANewLine) {
  CSimUnit unit;
  const std::string first = unit.SlavePath();
  RawPort port(first, B115200);
  unit.Text().SetValue("Main.Volume", "-35");
  // Replug on a unit that is still plugged in does nothing and returns an empty path.
  EXPECT_EQ(unit.Replug(), "") << "plugged in already";

  unit.Unplug();
  EXPECT_TRUE(port.SeesHangUp());
  EXPECT_TRUE(unit.IsUnplugged());
  EXPECT_TRUE(unit.IsOk()) << "only the line is gone";
  // What the unit says meanwhile goes nowhere, and nothing is kept for later.
  unit.Send("lost\r");
  // Bytes sent while unplugged still leave the queue; once every queued byte has left, none can be
  // waiting to appear on the new line.
  ASSERT_TRUE(testsupport::WaitFor([&] { return unit.LeftByteCount() == unit.QueuedByteCount(); }));

  const std::string second = unit.Replug();
  ASSERT_FALSE(second.empty());
  // The volume stored before the unplug is answered on the new node, showing that the unit's state
  // lives on across the new line.
  EXPECT_NE(second, first) << "the loader still holds the old node";
  EXPECT_FALSE(unit.IsUnplugged());
  RawPort again(second, B115200);
  ASSERT_TRUE(again.Write("\rMain.Volume?\r"));
  EXPECT_EQ(again.ReadLine(), "Main.Volume=-35");
  EXPECT_EQ(unit.Transcript().Count(CSimEventKind::kUnplug), 1u);
  EXPECT_EQ(unit.Transcript().Texts(CSimEventKind::kReplug), std::vector<std::string>{second});
}

// Stands for a later protocol piece: takes raw bytes and answers each with its complement.
class ComplementPiece : public CSimPiece {
 public:
  void OnEnter(CSimLink& link) override { link.Send("ready"); }
  // Every byte is consumed, so the returned count is always size; the final flag is ignored.
  size_t OnReceive(CSimLink& link, const uint8_t* data, size_t size, bool) override {
    std::string answer;
    {
      // The mutex is needed because the unit's thread appends here while the test thread polls
      // Received().
      std::lock_guard<std::mutex> lock(m_mutex);
      m_received.append(reinterpret_cast<const char*>(data), size);
    }
    for (size_t i = 0; i < size; ++i) answer += static_cast<char>(~data[i]);
    link.Send(answer);
    return size;
  }
  std::string Received() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
  }

 private:
  mutable std::mutex m_mutex;
  std::string m_received;
};

TEST_F(SimUnitTest, CommandHookHandsTheLineToAnotherPieceMidWrite) {
  auto piece = std::make_shared<ComplementPiece>();
  unit.AddPiece("complement", piece);
  // The hook is keyed in lower case, matching the case-insensitive keys; returning false hands the
  // command back to be stored and confirmed as usual.
  unit.Text().SetCommandHook("main.upgrade", [](CSimLink& link, const std::string& value) {
    if (value != "Boot") return false;
    link.Send(CSimTextProtocol::Frame("Main.Upgrade=OK"));
    // The OK line is sent before the switch, so it still goes out framed by the text protocol
    // ahead of anything from the new piece.
    return link.SwitchTo("complement");
  });

  ASSERT_TRUE(port.Write("\rMain.Upgrade=Later\r"));
  EXPECT_EQ(port.ReadLine(), "Main.Upgrade=Later");  // declined by the hook: stored as usual

  // The bytes after the command, in the same write, belong to the new piece.
  ASSERT_TRUE(port.Write(std::string("\rMain.Upgrade=Boot\r\x01\xF0\r", 22)));
  EXPECT_EQ(port.ReadLine(), "Main.Upgrade=OK");
  ASSERT_TRUE(unit.Transcript().WaitUntil([&] { return piece->Received().size() == 3; }, kBound));
  EXPECT_EQ(piece->Received(), std::string("\x01\xF0\r"));
  EXPECT_EQ(unit.ActivePiece(), "complement");
  EXPECT_EQ(unit.Transcript().Texts(CSimEventKind::kSwitch),
            std::vector<std::string>{"complement"});
  EXPECT_TRUE(unit.Transcript().WaitUntil(
      [&] {
        const std::string sent = unit.Transcript().SentBytes();
        // The last 8 bytes are "ready" (5) from OnEnter and then the three complements: 0x01 gives
        // 0xFE, 0xF0 gives 0x0F and CR (0x0D) gives 0xF2.
        return sent.size() >= 8 && sent.compare(sent.size() - 8, 8, "ready\xFE\x0F\xF2") == 0;
      },
      kBound));
  // A switch to a name that was never added returns false.
  EXPECT_FALSE(unit.SwitchTo("no such piece"));
}

}  // namespace
