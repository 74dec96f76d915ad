// The LW82 and LW82R boards' loads against the simulated unit: the whole LW82 image end to
// end, and the LW82R sectors that differ (none, the last, all) sent and checked again.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/programmers/FlashProgrammersFixture.h"

using flashtest::Module;
using programmertest::AsString;

namespace {

class Lw82ProgrammersTest : public flashtest::FlashProgrammersFixture {};

TEST_F(Lw82ProgrammersTest, Lw82LoadsTheWholeImage) {
  lw82->Receiver().SetHoldAcks(true);
  ASSERT_TRUE(Run(Module::kLw82)) << lw82->Failure();
  EXPECT_EQ(log.Lines(),
            (std::vector<wxString>{"start ZP21 upgrade", "download boot loader OK", "program OK",
                                   "checksum OK", "ZP21 upgrade completed successfully"}));
  EXPECT_EQ(setup.m_result[COMPONENT_VIDEO1], "Program OK");
  EXPECT_EQ(lw82->Request(), std::string(1, '\0'));
  EXPECT_EQ(lw82->Flash().Bytes(),
            AsString(setup.m_lw82.GetImageData(0), setup.m_lw82.GetImageSize(0)));
  EXPECT_EQ(lw82->Receiver().BlocksReceived(), 0x80000u / 128);
  EXPECT_EQ(lw82->Receiver().MaxOutstanding(), 64);
  EXPECT_EQ(host.labels, std::vector<wxString>{"Video Firmware Loaded Successfully"});
  EXPECT_EQ(host.gauge.back(), -1);  // the whole bar
}

// The board may take up to 10 s for its checksum after the last acknowledgement.
TEST_F(Lw82ProgrammersTest, Lw82WaitsTenSecondsForTheChecksum) {
  lw82->SetChecksumDelay(std::chrono::milliseconds(9000));
  EXPECT_TRUE(Run(Module::kLw82)) << lw82->Failure();
  EXPECT_EQ(setup.m_result[COMPONENT_VIDEO1], "Program OK");

  ASSERT_TRUE(BackToText());
  lw82->SetChecksumDelay(std::chrono::milliseconds(10500));
  const size_t logged = log.Lines().size();
  EXPECT_FALSE(Run(Module::kLw82));
  EXPECT_EQ(std::vector<wxString>(log.Lines().begin() + logged + 2, log.Lines().end()),
            (std::vector<wxString>{"program OK", "timeout reading checksum", "checksum error"}));
  EXPECT_EQ(setup.m_result[COMPONENT_VIDEO1], "Checksum Error");
}

TEST_F(Lw82ProgrammersTest, Lw82rSendsOnlyTheSectorsThatDiffer) {
  const struct {
    const char* name;
    std::vector<size_t> differing;
  } cases[] = {
      {"none", {}}, {"the last", {111}}, {"a few", {0, 5, 6, 64}}, {"all", {}},  // filled below
  };
  std::vector<size_t> all;
  for (size_t i = 0; i < CLw82rProgrammer::kSectorCount; ++i) all.push_back(i);
  for (auto c : cases) {
    if (std::string(c.name) == "all") c.differing = all;
    SCOPED_TRACE(c.name);
    HoldOnBoard(c.differing);
    ASSERT_TRUE(BackToText());
    const size_t logged = log.Lines().size();

    ASSERT_TRUE(Run(Module::kLw82r)) << lw82r->Failure();
    const std::vector<wxString> lines(log.Lines().begin() + logged, log.Lines().end());
    EXPECT_EQ(lines, (std::vector<wxString>{
                         "start HV9 upgrade", "download boot loader OK",
                         wxString::Format("%zu sector(s) to program", c.differing.size()),
                         "program OK", "checksums OK", "HV9 upgrade completed successfully"}));
    std::string flags(CLw82rProgrammer::kSectorCount, '\0');
    for (size_t sector : c.differing) flags[sector] = 1;
    EXPECT_EQ(lw82r->Flags(), flags);
    EXPECT_EQ(lw82r->Receiver().BlocksReceived(),
              c.differing.empty() ? 0 : c.differing.size() * 512);
    EXPECT_TRUE(lw82r->Flash().Bytes() == Lw82rImage()) << "the board's flash differs";
    EXPECT_EQ(setup.m_result[COMPONENT_VIDEO1], "Program OK");
    EXPECT_EQ(host.gauge.back(), -1);  // the whole bar
  }
}

// A sector that reads back wrong fails the run even though it was not sent; all 112
// checksums are still read, so nothing is left on the line, and the retry sends that
// sector alone.
TEST_F(Lw82ProgrammersTest, Lw82rChecksEverySectorAndLeavesACleanLine) {
  lw82r->SetDecayingSector(5);
  EXPECT_FALSE(Run(Module::kLw82r));
  EXPECT_EQ(log.Lines().back(), "checksum error");
  EXPECT_EQ(setup.m_result[COMPONENT_VIDEO1], "Checksum Error");
  uint8_t byte;
  size_t received = 0;
  Port().Read(&byte, 1, &received, 300);
  EXPECT_EQ(received, 0u) << "checksums left unread";

  host.answers = {wxYES};
  const ProgrammerOutcome target =
      transfer->RunWithRetry(wxT("Video"), [this] { return Run(Module::kLw82r); });
  EXPECT_EQ(target, ProgrammerOutcome::Next);
  EXPECT_EQ(lw82r->Flags(), std::string(5, '\0') + '\1' + std::string(106, '\0'));
  EXPECT_TRUE(lw82r->Flash().Bytes() == Lw82rImage());
  EXPECT_EQ(setup.m_result[COMPONENT_VIDEO1], "Program OK");
}

}  // namespace
