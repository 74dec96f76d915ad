// The ZP41 video microcontroller and VXP loads against the simulated module: each whole
// load byte for byte, the MCU's block verification, the VXP's parallel image sent head
// last, the refusal of images it cannot send, and every failure with its log lines and
// result text.
#include <gtest/gtest.h>
#include <wx/defs.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "programmers/Vxp1Programmer.h"
#include "programmers/Vxp2Programmer.h"
#include "run/Failure.h"
#include "sim/SimVideoMcu.h"
#include "sim/SimVxp.h"
#include "support/ParamName.h"
#include "tests/programmers/ProgrammerFixture.h"
#include "tests/programmers/RawImageFile.h"

using namespace std::chrono_literals;
using programmertest::AsString;
using programmertest::WriteRawFile;

namespace {

// Blocks in the MCU image the setup holds. kStopReplying at kMcuBlocks - 2, block 702, leaves
// blocks 702 and 703 unanswered, hence two failed blocks.
constexpr int kMcuBlocks = 704;

// The last lines logged, as many as wanted holds.
std::vector<wxString> Tail(const std::vector<wxString>& lines, size_t count) {
  // With fewer lines than asked for, all are returned, so the comparison fails on length rather
  // than reading out of range.
  if (lines.size() < count) return lines;
  // Copies the last count lines, oldest first.
  return {lines.end() - count, lines.end()};
}

class Vxp1ProgrammerTest : public programmertest::ProgrammerFixture {
 protected:
  void SetUp() override {
    ProgrammerFixture::SetUp();
    // Attached after the base SetUp has prepared the unit, so every test starts with the video MCU
    // on the line.
    unit.AddModule(CSimModule::kVideoMcu, module);
  }
  bool Run() {
    // A fresh programmer per call, on the fixture's transfer, so a test can run it more than once.
    CVxp1Programmer programmer(setup, *transfer);
    return programmer.Run();
  }
  std::string Image() {
    // The MCU load has a single image, at index 0.
    return AsString(setup.m_vxp1.GetImageData(0), setup.m_vxp1.GetImageSize(0));
  }
  // Every reply was read: nothing of the module's is left on the line.
  bool LineIsClean() {
    uint8_t byte = 0;
    // A one-byte read with a limit of 200: nothing arriving in that time counts as an empty line.
    return !Port().Read(&byte, 1, 200);
  }

  std::shared_ptr<CSimVideoMcu> module = std::make_shared<CSimVideoMcu>();
};

TEST_F(Vxp1ProgrammerTest, LoadsAndVerifiesEveryBlock) {
  // With acknowledgements held back, blocks pile up unanswered, so MaxOutstanding measures how
  // many the programmer sends ahead; it must reach 64 and no more.
  module->Receiver().SetHoldAcks(true);
  ASSERT_TRUE(Run()) << module->Failure();
  EXPECT_EQ(module->Flash().Bytes(), Image());
  EXPECT_EQ(module->Receiver().MaxOutstanding(), 64);
  EXPECT_EQ(log.Lines(), (std::vector<wxString>{"start ZP41 MCU upgrade", "download boot loader OK",
                                                "program OK", "checksum OK",
                                                "ZP41 MCU upgrade completed successfully"}));
  EXPECT_EQ(setup.m_result[COMPONENT_VIDEO1], kResultOk);
  // The phase weights sum to 1.0 (0.429 + 0.5 + 0.071), and the three phases are entered in order.
  EXPECT_EQ(host.phaseTables, (std::vector<std::vector<double>>{{0.429, 0.5, 0.071}}));
  EXPECT_EQ(host.phases, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(host.glides, (std::vector<std::pair<int, int>>{{100, 8500}, {100, 1400}}));
  EXPECT_EQ(host.labels.back(), "Video MCU Firmware Loaded Successfully");
  EXPECT_EQ(host.gauge.back(), -1);
  EXPECT_TRUE(LineIsClean());
}

TEST_F(Vxp1ProgrammerTest, BadBlockRepliesFailTheRunAfterAllRepliesAreRead) {
  const struct {
    CSimVideoMcuFault fault;
    size_t block;
    int failedBlocks;
  } cases[] = {
      {CSimVideoMcuFault::kWrongSum, 100, 1},
      {CSimVideoMcuFault::kWrongLead, 5, 1},  // right sum, wrong first byte
      // Missing replies each count after their 1000 ms.
      {CSimVideoMcuFault::kStopReplying, kMcuBlocks - 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    // Each case sets its fault at its own block on the same module, replacing the previous case's
    // fault.
    module->SetFault(c.fault, c.block);
    testsupport::RecordingHost asked;
    // The one question, whether to retry, is answered No, which skips the step.
    asked.answers = {wxNO};
    // A transfer of its own on this host, so the question is recorded apart from the fixture's
    // host.
    CModuleTransfer retrying(Port(), asked);
    testsupport::LogCapture lines;
    CVxp1Programmer programmer(setup, retrying);
    // Declining the retry still leads on: RunWithRetry returns Next, not GiveUp.
    EXPECT_EQ(retrying.RunWithRetry("Video MCU", [&] { return programmer.Run(); }),
              ProgrammerOutcome::Next);
    // The faults touch only the replies: the flash still holds the whole image.
    EXPECT_EQ(module->Flash().Bytes(), Image());
    // One checksum error per failed block, then the skip; for kStopReplying that is two errors,
    // then the skip line.
    std::vector<wxString> expected(c.failedBlocks, "checksum error");
    expected.push_back("skip step selected");
    EXPECT_EQ(Tail(lines.Lines(), expected.size()), expected);
    EXPECT_FALSE(lines.Contains("checksum OK"));
    EXPECT_EQ(setup.m_result[COMPONENT_VIDEO1], kResultChecksumError);
    EXPECT_EQ(asked.questions.size(), 1u);  // the retry was offered
    // The next case starts only once the unit is back in its text piece.
    ASSERT_TRUE(testsupport::WaitFor([&] { return unit.ActivePiece() == CSimPiece::kTextPiece; }));
  }
  // After all three cases, no reply of the module is left unread.
  EXPECT_TRUE(LineIsClean());
}

struct Vxp1Failure {
  const char* name;
  CSimLoadFault loadFault;
  CSimVideoMcuFault fault;
  CSimBlockFault blockFault;
  std::vector<wxString> lastLines;
  const wxChar* result;
};

class Vxp1FailureTest : public Vxp1ProgrammerTest,
                        public testing::WithParamInterface<Vxp1Failure> {};

TEST_P(Vxp1FailureTest, IsLoggedAndRecorded) {
  const Vxp1Failure& c = GetParam();
  // Each case sets one fault and leaves the other two at kNone; a block fault hits block 10.
  unit.Modules().SetFault(c.loadFault);
  module->SetFault(c.fault);
  module->Receiver().SetFault(c.blockFault, 10);
  EXPECT_FALSE(Run());
  EXPECT_EQ(Tail(log.Lines(), c.lastLines.size()), c.lastLines);
  EXPECT_EQ(setup.m_result[COMPONENT_VIDEO1], c.result);
}

// Each failure's last log line and the result text it records: the erase and programming failures
// record their own results, and the rest record kResultError.
INSTANTIATE_TEST_SUITE_P(FailureTable, Vxp1FailureTest,
                         testing::Values(Vxp1Failure{"NoReadyLine",
                                                     CSimLoadFault::kNoReadyLine,
                                                     CSimVideoMcuFault::kNone,
                                                     CSimBlockFault::kNone,
                                                     {"download boot loader error"},
                                                     kResultError},
                                         Vxp1Failure{"NoProgramMode",
                                                     CSimLoadFault::kNone,
                                                     CSimVideoMcuFault::kNoProgramMode,
                                                     CSimBlockFault::kNone,
                                                     {"error initiating program mode"},
                                                     kResultError},
                                         Vxp1Failure{"EraseFailed",
                                                     CSimLoadFault::kNone,
                                                     CSimVideoMcuFault::kEraseFailed,
                                                     CSimBlockFault::kNone,
                                                     {"error erasing flash"},
                                                     kResultEraseError},
                                         Vxp1Failure{"WrongAck",
                                                     CSimLoadFault::kNone,
                                                     CSimVideoMcuFault::kNone,
                                                     CSimBlockFault::kWrongAck,
                                                     {"programming error"},
                                                     kResultProgramError}),
                         testsupport::ParamName());

class Vxp2ProgrammerTest : public programmertest::ProgrammerFixture {
 protected:
  void SetUp() override {
    ProgrammerFixture::SetUp();
    unit.AddModule(CSimModule::kVideoVxp, module);
  }
  bool Run() {
    CVxp2Programmer programmer(setup, *transfer);
    return programmer.Run();
  }
  // Parts are indexed by the CVxp2Programmer constants for the serial driver, serial flash,
  // parallel driver and parallel flash.
  std::string Part(int index) {
    return AsString(setup.m_vxp2.GetImageData(index), setup.m_vxp2.GetImageSize(index));
  }
  // All four parts must reach the module byte for byte.
  void ExpectLoaded() {
    EXPECT_EQ(module->SerialDriver(), Part(CVxp2Programmer::kSerialDriver));
    EXPECT_EQ(module->SerialFlash().Bytes(), Part(CVxp2Programmer::kSerialFlash));
    EXPECT_EQ(module->ParallelDriver(), Part(CVxp2Programmer::kParallelDriver));
    EXPECT_EQ(module->ParallelFlash().Bytes(), Part(CVxp2Programmer::kParallelFlash));
  }

  std::shared_ptr<CSimVxp> module = std::make_shared<CSimVxp>();
};

TEST_F(Vxp2ProgrammerTest, LoadsBothFlashesWithTheParallelHeadLast) {
  ASSERT_TRUE(Run()) << module->Failure();
  ExpectLoaded();
  // The parallel image goes as a body of 245024 - 256 bytes, then a 256-byte head, sent last.
  EXPECT_EQ(module->ParallelTransfers(), (std::pair<size_t, size_t>{245024 - 256, 256}));
  EXPECT_EQ(log.Lines(),
            (std::vector<wxString>{"start ZP41 VXP upgrade", "download boot loader OK",
                                   "sending serial device driver", "programming serial flash",
                                   "program OK", "checksum OK", "sending parallel device driver",
                                   "programming parallel flash", "program OK", "checksum OK",
                                   "ZP41 VXP upgrade completed successfully"}));
  EXPECT_EQ(setup.m_result[COMPONENT_VIDEO2], kResultOk);
  // The six phase weights sum to 1.0: 0.053 + 0.265 + 0.295 + 0.206 + 0.001 + 0.18.
  EXPECT_EQ(host.phaseTables,
            (std::vector<std::vector<double>>{{0.053, 0.265, 0.295, 0.206, 0.001, 0.18}}));
  EXPECT_EQ(host.phases, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(host.glides,
            (std::vector<std::pair<int, int>>{{100, 6500}, {100, 36400}, {100, 22300}}));
  EXPECT_EQ(host.labels.back(), "Video MCU Firmware Loaded Successfully");
  EXPECT_EQ(host.gauge.back(), -1);
}

TEST_F(Vxp2ProgrammerTest, ParallelImagesAroundOneHead) {
  const struct {
    size_t size;
    bool ok;
  } cases[] = {{255, false}, {256, true}, {257, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    // Only the parallel flash part is replaced; the other three keep the fixture's images, and
    // each case replaces the previous case's part.
    ASSERT_TRUE(setup.m_vxp2.LoadFromFile(
        WriteRawFile("vxp-parallel-" + std::to_string(c.size) + ".bin", c.size),
        CVxp2Programmer::kParallelFlash));
    testsupport::LogCapture lines;
    // Bytes the unit had received before the run; a refused image must leave this count unchanged.
    const size_t before = unit.Transcript().ReceivedByteCount();
    EXPECT_EQ(Run(), c.ok) << module->Failure();
    if (c.ok) {
      ExpectLoaded();
      EXPECT_EQ(module->ParallelTransfers(), (std::pair<size_t, size_t>{c.size - 256, 256}));
      EXPECT_EQ(setup.m_result[COMPONENT_VIDEO2], kResultOk);
    } else {
      // Refused before anything is sent.
      EXPECT_EQ(lines.Lines(), (std::vector<wxString>{
                                   "start ZP41 VXP upgrade",
                                   "parallel flash image of 255 bytes is shorter than 256 bytes"}));
      EXPECT_EQ(host.labels.back(), "The VXP parallel flash image is shorter than 256 bytes.");
      EXPECT_EQ(setup.m_result[COMPONENT_VIDEO2], kResultError);
      EXPECT_EQ(unit.Transcript().ReceivedByteCount(), before);
    }
    // Waits for the unit to settle back into its text piece before the next size.
    ASSERT_TRUE(testsupport::WaitFor([&] { return unit.ActivePiece() == CSimPiece::kTextPiece; }));
  }
}

TEST_F(Vxp2ProgrammerTest, EmptyDeviceDriverFileIsRefusedOnLoading) {
  // The file option refuses it before the wizard starts; the programmer's own check stays
  // as a second guard for images that reach it by another way.
  EXPECT_FALSE(setup.m_vxp2.LoadFromFile(WriteRawFile("vxp-driver-empty.bin", 0),
                                         CVxp2Programmer::kParallelDriver));
  // The refusal happens in LoadFromFile alone: no byte reached the unit.
  EXPECT_EQ(unit.Transcript().ReceivedByteCount(), 0u);
}

// The module restarts in program mode for the parallel flash after the serial checksum;
// its "OK" may come long after. 4 s is beyond every other limit of the exchange (3 s) and
// the sim's own quiet spell, without spending the 25 s of a slow module in a test.
TEST_F(Vxp2ProgrammerTest, LateProgramModeAfterTheSerialChecksumIsAccepted) {
  module->SetSecondProgramModeDelay(4s);
  ASSERT_TRUE(Run()) << module->Failure();
  ExpectLoaded();
}

struct Vxp2Failure {
  const char* name;
  CSimLoadFault loadFault;
  CSimVxpFault fault;
  CSimVxpTransfer blockTransfer;
  CSimBlockFault blockFault;
  // When true, the module's checksum answer is wrong; the SerialChecksum case shows it failing
  // right after the serial flash's program OK.
  bool wrongChecksum;
  std::vector<wxString> lastLines;
  const wxChar* result;
};

class Vxp2FailureTest : public Vxp2ProgrammerTest,
                        public testing::WithParamInterface<Vxp2Failure> {};

TEST_P(Vxp2FailureTest, IsLoggedAndRecorded) {
  const Vxp2Failure& c = GetParam();
  unit.Modules().SetFault(c.loadFault);
  module->SetFault(c.fault);
  // A block fault hits block 0 of the chosen transfer; the cases without a block fault all name
  // kSerial.
  module->SetBlockFault(c.blockTransfer, c.blockFault, 0);
  module->SetWrongChecksum(c.wrongChecksum);
  EXPECT_FALSE(Run());
  EXPECT_EQ(Tail(log.Lines(), c.lastLines.size()), c.lastLines);
  EXPECT_EQ(setup.m_result[COMPONENT_VIDEO2], c.result);
}

// Shorthands for the table's cases that have no block fault.
constexpr auto kSerial = CSimVxpTransfer::kSerialFlash;
constexpr auto kNoBlockFault = CSimBlockFault::kNone;

// Program-mode answers and block acknowledgements have limits of 10 s to 30 s; their
// failures are provoked with a wrong answer, which fails the same wait at once.
INSTANTIATE_TEST_SUITE_P(
    FailureTable, Vxp2FailureTest,
    testing::Values(
        Vxp2Failure{"NoReadyLine",
                    CSimLoadFault::kNoReadyLine,
                    CSimVxpFault::kNone,
                    kSerial,
                    kNoBlockFault,
                    false,
                    {"download boot loader error"},
                    kResultError},
        Vxp2Failure{"WrongProgramMode",
                    CSimLoadFault::kNone,
                    CSimVxpFault::kWrongProgramMode,
                    kSerial,
                    kNoBlockFault,
                    false,
                    {"error initiating program mode"},
                    kResultError},
        Vxp2Failure{"NoSerialDriverOk",
                    CSimLoadFault::kNone,
                    CSimVxpFault::kNoSerialDriverOk,
                    kSerial,
                    kNoBlockFault,
                    false,
                    {"sending serial device driver", "error loading serial device driver"},
                    kResultError},
        Vxp2Failure{"SerialFlashAck",
                    CSimLoadFault::kNone,
                    CSimVxpFault::kNone,
                    kSerial,
                    CSimBlockFault::kWrongAck,
                    false,
                    {"programming serial flash", "programming error"},
                    kResultProgramError},
        Vxp2Failure{"SerialChecksum",
                    CSimLoadFault::kNone,
                    CSimVxpFault::kNone,
                    kSerial,
                    kNoBlockFault,
                    true,
                    {"program OK", "checksum error"},
                    kResultChecksumError},
        Vxp2Failure{"WrongSecondProgramMode",
                    CSimLoadFault::kNone,
                    CSimVxpFault::kWrongSecondProgramMode,
                    kSerial,
                    kNoBlockFault,
                    false,
                    {"checksum OK", "error initiating program mode"},
                    kResultError},
        Vxp2Failure{"NoParallelDriverOk",
                    CSimLoadFault::kNone,
                    CSimVxpFault::kNoParallelDriverOk,
                    kSerial,
                    kNoBlockFault,
                    false,
                    {"sending parallel device driver", "error loading parallel device driver"},
                    kResultError},
        Vxp2Failure{"ParallelBodyAck",
                    CSimLoadFault::kNone,
                    CSimVxpFault::kNone,
                    CSimVxpTransfer::kParallelBody,
                    CSimBlockFault::kWrongAck,
                    false,
                    {"programming parallel flash", "programming error"},
                    kResultProgramError},
        Vxp2Failure{"ParallelHeadAck",
                    CSimLoadFault::kNone,
                    CSimVxpFault::kNone,
                    CSimVxpTransfer::kParallelHead,
                    CSimBlockFault::kWrongAck,
                    false,
                    {"programming parallel flash", "programming error"},
                    kResultProgramError}),
    testsupport::ParamName());

}  // namespace
