// What the DSP board and DQ86 module programmers share, run over both: the boot
// handshake's failures and a retry after a failed attempt.
#include <gtest/gtest.h>
#include <wx/defs.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "programmers/Dq34Programmer.h"
#include "programmers/DspProgrammer.h"
#include "sim/SimDq34.h"
#include "sim/SimDsp.h"
#include "sim/SimModuleLoader.h"
#include "support/ParamName.h"
#include "tests/programmers/DspTestSupport.h"

namespace {

// One row per programmer the suite runs: the simulated module kind, the boot loader length each
// attempt must send, the first log line of a run, a factory for the simulated piece, a loader that
// puts a small image into the setup, and the call that makes one attempt.
struct DspModule {
  const char* name;
  CSimModule module;
  // The retry test expects this length twice in the unit's loader log, once per attempt.
  size_t loaderBytes;
  const char* startLine;
  std::function<std::shared_ptr<CSimModulePiece>()> makePiece;
  // Gives the catalogue a small image from a file, as the file options do.
  std::function<void(CUpgradeSetup&)> loadImage;
  std::function<bool(CUpgradeSetup&, CModuleTransfer&)> run;
};

// Lets gtest print a parameter by its name instead of by its raw bytes.
void PrintTo(const DspModule& m, std::ostream* os) { *os << m.name; }

const DspModule kModules[] = {
    {"DSP", CSimModule::kDsp, 2011, "start DSP upgrade", [] { return std::make_shared<CSimDsp>(); },
     [](CUpgradeSetup& setup) {
       // The TempFile is unlinked when the lambda returns, after LoadFromFile has read it.
       const dsptest::TempFile file("word,\n1,\n2,\n0xFFFFFFFF,\n");
       ASSERT_TRUE(setup.m_dsp.LoadFromFile(file.Path(), 0));
     },
     [](CUpgradeSetup& setup, CModuleTransfer& transfer) {
       // A new programmer is built on every call, so an attempt carries nothing over but setup and
       // transfer.
       return CDspProgrammer(setup, transfer).Run();
     }},
    {"DQ34", CSimModule::kDq34, 1733, "start DQ34 upgrade",
     [] { return std::make_shared<CSimDq34>(); },
     [](CUpgradeSetup& setup) {
       const dsptest::TempFile file(dsptest::Dq34Image(dsptest::Pattern(1000)));
       ASSERT_TRUE(setup.m_dq34.LoadFromFile(file.Path(), 0));
     },
     [](CUpgradeSetup& setup, CModuleTransfer& transfer) {
       return CDq34Programmer(setup, transfer).Run();
     }},
};

class DspStepsSharedTest : public dsptest::DspFixture,
                           public testing::WithParamInterface<DspModule> {
 protected:
  // The base SetUp runs first; the piece is kept so that the checks can read its load count and
  // final state.
  void SetUp() override {
    DspFixture::SetUp();
    piece = GetParam().makePiece();
    unit.AddModule(GetParam().module, piece);
    GetParam().loadImage(setup);
  }

  bool Run() { return GetParam().run(setup, *transfer); }

  std::shared_ptr<CSimModulePiece> piece;
};

// Each boot handshake fault must end the run after just the start line and the boot loader error,
// record "Error", and leave the module piece with zero loads.
TEST_P(DspStepsSharedTest, HandshakeFailureIsAnErrorBeforeAnyModuleByte) {
  for (const CSimLoadFault fault : {CSimLoadFault::kNoUpgradeOk, CSimLoadFault::kNoReadyLine,
                                    CSimLoadFault::kSilentAfterBoot}) {
    SCOPED_TRACE(static_cast<int>(fault));
    unit.Modules().SetFault(fault);
    // Created inside the loop, so it holds only this attempt's lines.
    testsupport::LogCapture lines;
    EXPECT_FALSE(Run());
    EXPECT_EQ(lines.Lines(),
              (std::vector<wxString>{GetParam().startLine, "download boot loader error"}));
    // Both rows record their result under COMPONENT_DSP.
    EXPECT_EQ(setup.m_result[COMPONENT_DSP], "Error");
    EXPECT_EQ(piece->Loads(), 0);
    // Without the break and settle, the next fault would start on a unit still in the failed load.
    Recover();
  }
}

TEST_P(DspStepsSharedTest, RetryStartsAgainWithTheBootHandshake) {
  unit.Modules().SetFault(CSimLoadFault::kNoReadyLine);
  // One yes answer, for the single retry question.
  host.answers = {wxYES};
  int attempts = 0;
  const ProgrammerOutcome next = transfer->RunWithRetry("DSP", [&] {
    // The first call sees 0 and runs with the fault; the second sees 1, clears the fault and runs
    // clean, so attempts ends at 2.
    if (attempts++ == 1) unit.Modules().SetFault(CSimLoadFault::kNone);
    return Run();
  });
  EXPECT_EQ(next, ProgrammerOutcome::Next);
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(setup.m_result[COMPONENT_DSP], "Program OK");
  // Two equal lengths show that the second attempt sent the whole boot loader again rather than
  // resuming.
  EXPECT_EQ(unit.Modules().LoaderLengths(),
            (std::vector<size_t>{GetParam().loaderBytes, GetParam().loaderBytes}));
  ASSERT_EQ(host.questions.size(), 1u);
  // Both rows expect the DSP wording, matching the name given to RunWithRetry.
  EXPECT_TRUE(host.questions[0].message.Contains("loading the DSP firmware"));
  EXPECT_TRUE(log.Contains("retry selected"));
  EXPECT_EQ(piece->GetState(), CSimModulePiece::State::kFinished);
}

INSTANTIATE_TEST_SUITE_P(Modules, DspStepsSharedTest, testing::ValuesIn(kModules),
                         testsupport::ParamName());

}  // namespace
