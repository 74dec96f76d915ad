// Every failure of the display controller, LW82 and LW82R loads, provoked in the simulated
// unit: one table of module, fault, the run's log lines and the result text it records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "programmers/ProgrammerSequence.h"
#include "run/Failure.h"
#include "sim/SimModuleLoader.h"
#include "support/ParamName.h"
#include "tests/programmers/FlashProgrammersFixture.h"

using flashtest::Module;

namespace {

// Each value is turned by Provoke into one setting on the unit's module loader, on the module
// piece or on its block receiver.
enum class Fault {
  kNoUpgradeOk,      // the unit ignores "Main.Upgrade=Boot"
  kNoReadyLine,      // the module loader never reports ready
  kSilentModule,     // the module answers nothing at all
  kRequestSilent,    // the program-mode request (the LW82R flags) goes unanswered
  kRequestNo,        // ... is answered "NO"
  kNoAck,            // block 0 never acknowledged: the window fills, then the wait runs out
  kWrongAck,         // block 3 answered "NO"
  kChecksumMissing,  // no checksum (LW82R: the final pass stops after 50)
  kChecksumWrong,    // a checksum off by one (LW82R: every one of the final pass)
  kCurrentStops,     // LW82R: the current checksums stop after 50
  kSectorDecays,     // LW82R: a sector that was not sent reads back wrong
};

struct FailureCase {
  const char* name;
  Module module;
  Fault fault;
  std::vector<wxString> lines;  // without the LCD's "download size" line
  const char* result;
};

const wxString kStartLcd = "start LCD upgrade";
const wxString kStartLw82 = "start ZP21 upgrade";
const wxString kStartLw82r = "start HV9 upgrade";
const wxString kLoaderOk = "download boot loader OK";
const wxString kLoaderError = "download boot loader error";
const wxString kProgramMode = "error initiating program mode";
const wxString kProgramming = "programming error";
const wxString kProgramOk = "program OK";
const wxString kTimeout = "timeout reading checksum";
const wxString kChecksum = "checksum error";
const wxString kOneSector = "1 sector(s) to program";

// Rows are grouped by module, and not every fault is tried on every module: LW82 has no
// unanswered-request row, and LW82R has no ready-line row but adds the current-checksum and
// decaying-sector rows. Failures before any block is sent record "Error", failures while sending
// record "Program Error", and failures after "program OK" record "Checksum Error". Every LW82R row
// past the boot loader logs kOneSector because the fixture leaves exactly one sector differing.
// The LW82R row for a missing checksum has no timeout line, unlike the LCD and LW82 rows.
const FailureCase kCases[] = {
    {"LcdNoUpgradeOk", Module::kLcd, Fault::kNoUpgradeOk, {kStartLcd, kLoaderError}, "Error"},
    {"LcdNoReadyLine", Module::kLcd, Fault::kNoReadyLine, {kStartLcd, kLoaderError}, "Error"},
    {"LcdSilent",
     Module::kLcd,
     Fault::kSilentModule,
     {kStartLcd, kLoaderOk, kProgramMode},
     "Error"},
    {"LcdRequestSilent",
     Module::kLcd,
     Fault::kRequestSilent,
     {kStartLcd, kLoaderOk, kProgramMode},
     "Error"},
    {"LcdRequestNo",
     Module::kLcd,
     Fault::kRequestNo,
     {kStartLcd, kLoaderOk, kProgramMode},
     "Error"},
    {"LcdNoAck",
     Module::kLcd,
     Fault::kNoAck,
     {kStartLcd, kLoaderOk, kProgramming},
     "Program Error"},
    {"LcdWrongAck",
     Module::kLcd,
     Fault::kWrongAck,
     {kStartLcd, kLoaderOk, kProgramming},
     "Program Error"},
    {"LcdChecksumMissing",
     Module::kLcd,
     Fault::kChecksumMissing,
     {kStartLcd, kLoaderOk, kProgramOk, kTimeout, kChecksum},
     "Checksum Error"},
    {"LcdChecksumWrong",
     Module::kLcd,
     Fault::kChecksumWrong,
     {kStartLcd, kLoaderOk, kProgramOk, kChecksum},
     "Checksum Error"},

    {"Lw82NoUpgradeOk", Module::kLw82, Fault::kNoUpgradeOk, {kStartLw82, kLoaderError}, "Error"},
    {"Lw82NoReadyLine", Module::kLw82, Fault::kNoReadyLine, {kStartLw82, kLoaderError}, "Error"},
    {"Lw82Silent",
     Module::kLw82,
     Fault::kSilentModule,
     {kStartLw82, kLoaderOk, kProgramMode},
     "Error"},
    {"Lw82RequestNo",
     Module::kLw82,
     Fault::kRequestNo,
     {kStartLw82, kLoaderOk, kProgramMode},
     "Error"},
    {"Lw82NoAck",
     Module::kLw82,
     Fault::kNoAck,
     {kStartLw82, kLoaderOk, kProgramming},
     "Program Error"},
    {"Lw82WrongAck",
     Module::kLw82,
     Fault::kWrongAck,
     {kStartLw82, kLoaderOk, kProgramming},
     "Program Error"},
    {"Lw82ChecksumMissing",
     Module::kLw82,
     Fault::kChecksumMissing,
     {kStartLw82, kLoaderOk, kProgramOk, kTimeout, kChecksum},
     "Checksum Error"},
    {"Lw82ChecksumWrong",
     Module::kLw82,
     Fault::kChecksumWrong,
     {kStartLw82, kLoaderOk, kProgramOk, kChecksum},
     "Checksum Error"},

    {"Lw82rNoUpgradeOk", Module::kLw82r, Fault::kNoUpgradeOk, {kStartLw82r, kLoaderError}, "Error"},
    {"Lw82rSilent",
     Module::kLw82r,
     Fault::kSilentModule,
     {kStartLw82r, kLoaderOk, "error reading current checksums"},
     "Error"},
    {"Lw82rCurrentStops",
     Module::kLw82r,
     Fault::kCurrentStops,
     {kStartLw82r, kLoaderOk, "error reading current checksums"},
     "Error"},
    {"Lw82rFlagsSilent",
     Module::kLw82r,
     Fault::kRequestSilent,
     {kStartLw82r, kLoaderOk, kOneSector, kProgramMode},
     "Error"},
    {"Lw82rFlagsNo",
     Module::kLw82r,
     Fault::kRequestNo,
     {kStartLw82r, kLoaderOk, kOneSector, kProgramMode},
     "Error"},
    {"Lw82rNoAck",
     Module::kLw82r,
     Fault::kNoAck,
     {kStartLw82r, kLoaderOk, kOneSector, kProgramming},
     "Program Error"},
    {"Lw82rWrongAck",
     Module::kLw82r,
     Fault::kWrongAck,
     {kStartLw82r, kLoaderOk, kOneSector, kProgramming},
     "Program Error"},
    {"Lw82rChecksumMissing",
     Module::kLw82r,
     Fault::kChecksumMissing,
     {kStartLw82r, kLoaderOk, kOneSector, kProgramOk, kChecksum},
     "Checksum Error"},
    {"Lw82rChecksumWrong",
     Module::kLw82r,
     Fault::kChecksumWrong,
     {kStartLw82r, kLoaderOk, kOneSector, kProgramOk, kChecksum},
     "Checksum Error"},
    {"Lw82rSectorDecays",
     Module::kLw82r,
     Fault::kSectorDecays,
     {kStartLw82r, kLoaderOk, kOneSector, kProgramOk, kChecksum},
     "Checksum Error"},
};

class FlashProgrammerFailuresTest : public flashtest::FlashProgrammersFixture,
                                    public testing::WithParamInterface<FailureCase> {
 protected:
  // The LW82R case breaks out of the switch to the return below, so every path returns a
  // reference.
  CSimModulePiece& Piece(Module module) {
    switch (module) {
      case Module::kLcd:
        return *lcd;
      case Module::kLw82:
        return *lw82;
      case Module::kLw82r:
        break;
    }
    return *lw82r;
  }
  CSimBlockReceiver& Receiver(Module module) {
    switch (module) {
      case Module::kLcd:
        return lcd->Receiver();
      case Module::kLw82:
        return lw82->Receiver();
      case Module::kLw82r:
        break;
    }
    return lw82r->Receiver();
  }
  // The LW82R board's request is its flags message, so its answer is set through SetFlagsAnswer.
  void SetRequestAnswer(Module module, CSimRequestAnswer answer) {
    if (module == Module::kLcd) lcd->SetRequestAnswer(answer);
    if (module == Module::kLw82) lw82->SetRequestAnswer(answer);
    if (module == Module::kLw82r) lw82r->SetFlagsAnswer(answer);
  }

  void Provoke(Module module, Fault fault) {
    // Number of checksums the LW82R board sends before it stops, for both of its limit faults.
    constexpr int kStopAfter = 50;
    switch (fault) {
      case Fault::kNoUpgradeOk:
        // A missing upgrade acknowledgement is modelled by the loader fault kSilentAfterBoot.
        unit.Modules().SetFault(CSimLoadFault::kSilentAfterBoot);
        break;
      case Fault::kNoReadyLine:
        unit.Modules().SetFault(CSimLoadFault::kNoReadyLine);
        break;
      case Fault::kSilentModule:
        Piece(module).SetSilent(true);
        break;
      case Fault::kRequestSilent:
        SetRequestAnswer(module, CSimRequestAnswer::kSilent);
        break;
      case Fault::kRequestNo:
        SetRequestAnswer(module, CSimRequestAnswer::kNo);
        break;
      case Fault::kNoAck:
        // Block 0 is never acknowledged, so the sender stops once its window is full; the byte
        // count check in the test relies on this.
        Receiver(module).SetFault(CSimBlockFault::kNoAck, 0);
        break;
      case Fault::kWrongAck:
        // Index 3 puts the wrong answer after the first blocks of the load, not at its start.
        Receiver(module).SetFault(CSimBlockFault::kWrongAck, 3);
        break;
      case Fault::kChecksumMissing:
        if (module == Module::kLcd) lcd->SetChecksumWithheld(true);
        if (module == Module::kLw82) lw82->SetChecksumWithheld(true);
        // LW82R has no withheld flag; instead its final checksum pass is cut off after kStopAfter
        // entries.
        if (module == Module::kLw82r) lw82r->SetFinalChecksumLimit(kStopAfter);
        break;
      case Fault::kChecksumWrong:
        Piece(module).SetWrongChecksum(true);
        break;
      case Fault::kCurrentStops:
        lw82r->SetCurrentChecksumLimit(kStopAfter);
        break;
      case Fault::kSectorDecays:
        // The decaying sector is one the run does not send, so only the final checksums can show
        // it.
        lw82r->SetDecayingSector(3);
        break;
    }
  }
};

TEST_P(FlashProgrammerFailuresTest, LogsAndRecordsTheFailure) {
  const FailureCase& c = GetParam();
  Provoke(c.module, c.fault);
  EXPECT_FALSE(Run(c.module));
  std::vector<wxString> lines;
  // The LCD logs a download size that depends on the image, so every such line is dropped and one
  // table serves all three modules.
  for (const wxString& line : log.Lines()) {
    if (!line.StartsWith("download size: ")) lines.push_back(line);
  }
  EXPECT_EQ(lines, c.lines);
  EXPECT_EQ(Result(c.module), c.result);
  // host.labels collects the success labels the programmers show, so it must stay empty.
  EXPECT_TRUE(host.labels.empty()) << "a failed run shows no success";
  if (c.fault == Fault::kNoAck) {
    // The sender waited for the oldest block with the whole window out, and no more.
    const struct {
      // Per module: boot loader bytes, request bytes, bytes per block and blocks in the window.
      size_t loader, request, block, window;
    } sizes[] = {{1527, 8, 512, 16}, {2429, 1, 128, 64}, {2573, 1 + 112, 128, 64}};
    // The index relies on Module's order: kLcd, kLw82, kLw82r.
    const auto& s = sizes[static_cast<int>(c.module)];
    // The boot command with its two carriage returns is 19 bytes.
    const size_t boot = std::string("\rMain.Upgrade=Boot\r").size();
    // For the LCD this is 19 + 1527 + 8 + 16 × 512 = 9746 bytes; for LW82 it is 19 + 2429 + 1 + 64
    // × 128 = 10641.
    EXPECT_EQ(unit.Transcript().ReceivedByteCount(),
              boot + s.loader + s.request + s.window * s.block);
  }
  if (c.fault == Fault::kCurrentStops) {
    // Once the current checksums stop arriving, the run must not go on to send any flags.
    EXPECT_TRUE(lw82r->Flags().empty()) << "flags sent after a missing checksum";
  }
  // The unit goes back to its text protocol for the retry.
  EXPECT_TRUE(BackToText());
}

INSTANTIATE_TEST_SUITE_P(Table, FlashProgrammerFailuresTest, testing::ValuesIn(kCases),
                         testsupport::ParamName());

// A load the run's stop cut short is recorded as stopped, neither as the failure the stop
// caused nor as nothing: a module's and the main firmware's alike.
class StoppedLoadTest : public flashtest::FlashProgrammersFixture {};

// With host.closing set, both the LCD entry and the main firmware entry must come back Stopped and
// record kResultStopped.
TEST_F(StoppedLoadTest, IsRecordedAsStopped) {
  // The main firmware is chosen and a serial number is set so that the main entry has an image and
  // a serial number to work with.
  programmertest::ChooseMainFirmware(setup);
  setup.m_serialNumber = "Q86-0012345";
  host.closing = true;
  for (const int id : {PROGRAMMER_LCD, PROGRAMMER_MAIN}) {
    const ProgrammerEntry& entry = kProgrammers[id];
    SCOPED_TRACE(entry.moduleName);
    EXPECT_EQ(RunProgrammer(entry, setup, *transfer, nullptr), ProgrammerOutcome::Stopped);
    EXPECT_EQ(setup.m_result[entry.component], kResultStopped);
  }
  // A stopped load asks the host nothing, not even the retry question.
  EXPECT_TRUE(host.questions.empty());
}

}  // namespace
