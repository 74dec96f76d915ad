// Programmer steps in the real wizard under Xvfb: entered with the state detection leaves,
// and started from their file options with "-fast" as the program is.
#include <gtest/gtest.h>
#include <wx/button.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/BuiltinData.h"
#include "run/Failure.h"
#include "sim/SimBootLoader.h"
#include "sim/SimDq34.h"
#include "sim/SimDsp.h"
#include "sim/SimLcdController.h"
#include "sim/SimLumoraCard.h"
#include "sim/SimLw82Board.h"
#include "sim/SimLw82rBoard.h"
#include "sim/SimUnit.h"
#include "sim/SimVideoMcu.h"
#include "sim/SimVxp.h"
#include "sim/SimZp61Module.h"
#include "support/LogCapture.h"
#include "support/ParamName.h"
#include "tests/programmers/DspTestSupport.h"
#include "tests/programmers/WizardRun.h"
#include "wizard/UpgradeStep.h"

namespace {

using programmertest::WizardRun;

// Joins name onto the FIXTURE_DIR folder with one slash; Blob does the same for BLOB_DIR, from
// which the zp61 and zp41_vxp runs take their flash images.
std::string Fixture(const std::string& name) { return std::string(FIXTURE_DIR) + "/" + name; }
std::string Blob(const std::string& name) { return std::string(BLOB_DIR) + "/" + name; }

// The video modules' pieces, one per file run.
const auto g_zp61 = std::make_shared<CSimZp61Module>();
// These live at namespace scope because a FileRun's prepare and check receive only the unit, so
// the check reaches the piece that prepare attached through these globals. They last the whole
// process, so their load counts add up over every run that attaches them. ExpectLoadedOnce
// therefore holds only while each file run happens once.
const auto g_videoMcu = std::make_shared<CSimVideoMcu>();
const auto g_vxp = std::make_shared<CSimVxp>();

// A piece passes when it was loaded exactly once and ended in kFinished; its failure text is
// printed when the state is wrong.
void ExpectLoadedOnce(const CSimModulePiece& piece) {
  EXPECT_EQ(piece.Loads(), 1);
  EXPECT_EQ(piece.GetState(), CSimModulePiece::State::kFinished) << piece.Failure();
}

// A file in the test's working folder, for the options that name one made by the test.
void WriteFile(const std::string& name, const std::string& content) {
  // The name is relative, so the file lands in the process's working folder, where the option
  // arguments name it. An ASSERT failure returns from this helper only; the caller and the test
  // carry on.
  FILE* file = fopen(name.c_str(), "wb");
  ASSERT_NE(file, nullptr) << name;
  EXPECT_EQ(fwrite(content.data(), 1, content.size(), file), content.size());
  fclose(file);
}

// Whether the unit recorded a stage of a module's load with exactly this text.
bool Recorded(CSimUnit& unit, const std::string& stage) {
  // Stages must match whole: a text that merely contains the stage does not count.
  const std::vector<std::string> stages = unit.Transcript().Texts(CSimEventKind::kStage);
  return std::find(stages.begin(), stages.end(), stage) != stages.end();
}

// A file-option run: the options after "-com <unit> -fast", what the unit needs beforehand,
// and what the module holds afterwards.
struct FileRun {
  const char* name;
  std::vector<wxString> options;
  int component;
  // May be empty, as for the mcu run, whose main firmware the unit already carries; the test calls
  // prepare and check only when they are set.
  std::function<void(CSimUnit&)> prepare;
  std::function<void(CSimUnit&)> check;
};

// COMPONENT_VIDEO1 takes four runs and COMPONENT_DSP two, because the component names where the
// result text is recorded, not which module was loaded; the option chooses the module.
const FileRun kFileRuns[] = {
    {"mcu",
     {"-mcu", Fixture("mcu.s28"), "20000001"},
     COMPONENT_MAIN,
     {},
     [](CSimUnit& unit) {
       EXPECT_EQ(unit.MainFirmware().Loads(), 1);
       EXPECT_EQ(unit.MainFirmware().GetState(), CSimModulePiece::State::kFinished);
     }},
    {"dsp",
     {"-dsp", "dsp_master_run.txt", "dsp_slave_run.txt"},
     COMPONENT_DSP,
     [](CSimUnit& unit) {
       unit.AddModule(CSimModule::kDsp, std::make_shared<CSimDsp>());
       // The master file holds three values after its first line, in decimal, hex and leading-zero
       // forms, and the check expects a 3-word image from it. The slave holds one word at the
       // 32-bit maximum, and 1 word is expected.
       WriteFile("dsp_master_run.txt", "word,\n1,\n0x2,\n03,\n");
       WriteFile("dsp_slave_run.txt", "word,\n0xFFFFFFFF,\n");
     },
     [](CSimUnit& unit) {
       EXPECT_TRUE(Recorded(unit, "dsp: image 1: 3 words"));
       EXPECT_TRUE(Recorded(unit, "dsp: image 2: 1 words"));
       EXPECT_TRUE(Recorded(unit, "dsp: done"));
     }},
    {"dq34",
     {"-dq34", "dq34_run.bin"},
     COMPONENT_DSP,
     [](CSimUnit& unit) {
       unit.AddModule(CSimModule::kDq34, std::make_shared<CSimDq34>());
       // 5000 patterned bytes are wrapped into a DQ34 image by the DSP test support; the header
       // the check reads then announces 20 blocks.
       WriteFile("dq34_run.bin", dsptest::Dq34Image(dsptest::Pattern(5000)));
     },
     [](CSimUnit& unit) {
       EXPECT_TRUE(Recorded(unit, "dq34: header: 20 blocks"));
       EXPECT_TRUE(Recorded(unit, "dq34: done"));
     }},
    {"lcd",
     {"-lcd", Fixture("lcd.hex")},
     COMPONENT_LCD,
     [](CSimUnit& unit) {
       unit.AddModule(CSimModule::kLcd, std::make_shared<CSimLcdController>());
     },
     [](CSimUnit& unit) { EXPECT_TRUE(Recorded(unit, "LCD controller: done")); }},
    {"lw82",
     {"-zp21", "lw82_run.bin"},
     COMPONENT_VIDEO1,
     [](CSimUnit& unit) {
       // The built-in LW82 image is copied out to a file, so the -zp21 option reads an image the
       // board accepts.
       const BuiltinBlob image = GetBuiltin(BuiltinId::lw82);
       WriteFile("lw82_run.bin",
                 std::string(reinterpret_cast<const char*>(image.data), image.size));
       unit.AddModule(CSimModule::kLw82, std::make_shared<CSimLw82Board>());
     },
     [](CSimUnit& unit) { EXPECT_TRUE(Recorded(unit, "LW82 board: done")); }},
    {"lw82r",
     {"-zp27", Fixture("lw82r.s28")},
     COMPONENT_VIDEO1,
     // An erased board: all 112 sectors go.
     [](CSimUnit& unit) { unit.AddModule(CSimModule::kLw82r, std::make_shared<CSimLw82rBoard>()); },
     [](CSimUnit& unit) { EXPECT_TRUE(Recorded(unit, "LW82R board: done")); }},
    {"zp61",
     {"-zp61", Fixture("zp61.hex"), Blob("zp61_flash1.bin"), "NULL"},
     COMPONENT_VIDEO1,
     [](CSimUnit& unit) { unit.AddModule(CSimModule::kZp61, g_zp61); },
     [](CSimUnit&) {
       ExpectLoadedOnce(*g_zp61);
       // One size is announced per image argument: the second is the 286720 bytes expected of
       // zp61_flash1.bin, and the third, given as the literal NULL, announces 0.
       ASSERT_EQ(g_zp61->Announced().size(), 3u);
       EXPECT_EQ(g_zp61->Announced()[1], 286720u);
       EXPECT_EQ(g_zp61->Announced()[2], 0u);
     }},
    {"zp41_mcu",
     {"-zp41-mcu", Fixture("vxp1.s28")},
     COMPONENT_VIDEO1,
     [](CSimUnit& unit) { unit.AddModule(CSimModule::kVideoMcu, g_videoMcu); },
     [](CSimUnit&) { ExpectLoadedOnce(*g_videoMcu); }},
    {"zp41_vxp",
     {"-zp41-vxp", Blob("vxp2_serial_flash.bin"), Blob("vxp2_parallel_flash.bin")},
     COMPONENT_VIDEO2,
     [](CSimUnit& unit) { unit.AddModule(CSimModule::kVideoVxp, g_vxp); },
     [](CSimUnit&) { ExpectLoadedOnce(*g_vxp); }},
    // The card fetches its release itself once Start is pressed.
    {"lumora",
     {"-lumora"},
     COMPONENT_LUMORA,
     [](CSimUnit& unit) {
       // The card is given the model of a default CSimIdentity.
       unit.AddModule(CSimModule::kLumora, std::make_shared<CSimLumoraCard>(CSimIdentity().model));
     },
     [](CSimUnit& unit) {
       // Each line the unit received is one text; the check needs one equal to this tag line,
       // matched whole.
       const std::vector<std::string> answers =
           unit.Transcript().Texts(CSimEventKind::kReceivedLine);
       EXPECT_NE(std::find(answers.begin(), answers.end(), "Tag=3.6.2"), answers.end());
     }},
};

// Presses a step's Start button as soon as its worker has armed it, as the user does (the
// Lumora step waits for it).
class PressStartWhenArmed : public wxEventFilter {
 public:
  PressStartWhenArmed() { wxEvtHandler::AddFilter(this); }
  ~PressStartWhenArmed() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    // Filters see every event before its handler. Only EVT_ENABLE_CONTROL matters here; its client
    // data is the window to enable, and returning Event_Skip still lets the dialog enable it.
    if (event.GetEventType() != EVT_ENABLE_CONTROL) return Event_Skip;
    auto* button = dynamic_cast<wxButton*>(
        static_cast<wxWindow*>(static_cast<wxCommandEvent&>(event).GetClientData()));
    // The dynamic_cast drops windows that are not buttons, and matching the label leaves every
    // other enabled control alone.
    if (button != nullptr && button->GetLabel() == "Start") {
      // After the dialog has enabled it.
      button->CallAfter([button] { testsupport::Click(button); });
    }
    return Event_Skip;
  }
};

class FileOptionRun : public testing::TestWithParam<FileRun> {};

TEST_P(FileOptionRun, LoadsTheModuleAndClosesBySelf) {
  const FileRun& run = GetParam();
  // The unit and its prepared files exist before the wizard, since the command line names the
  // unit's port and the image files.
  CSimUnit unit;
  ASSERT_TRUE(unit.IsOk());
  if (run.prepare) run.prepare(unit);
  testsupport::LogCapture log;
  // Made before the wizard, so its filter is removed only after WizardRun's destructor has pumped
  // the dialog away.
  PressStartWhenArmed user;
  WizardRun wizard;
  // -fast closes the dialog by itself after the summary; RunCommandLine succeeds only when the
  // summary came up and the dialog then closed.
  std::vector<wxString> args = {"-com", unit.SlavePath(), "-fast"};
  args.insert(args.end(), run.options.begin(), run.options.end());
  ASSERT_TRUE(wizard.RunCommandLine(args));
  EXPECT_EQ(wizard.Result(run.component), kResultOk);
  // Every other component's result stays empty: the options loaded one module only.
  for (int i = 0; i < COMPONENT_COUNT; ++i) {
    if (i != run.component) {
      EXPECT_TRUE(wizard.Result(i).empty()) << i;
    }
  }
  if (run.check) run.check(unit);
}

INSTANTIATE_TEST_SUITE_P(Modules, FileOptionRun, testing::ValuesIn(kFileRuns),
                         testsupport::ParamName());

// The display controller and video board steps, entered with the state detection leaves.
TEST(FlashModulesInWizard, LoadTheModuleToTheSummary) {
  const struct {
    int step;
    int component;
    int video;
    CSimModule module;
    std::shared_ptr<CSimModulePiece> piece;
  } cases[] = {
      {8, COMPONENT_LCD, VIDEO_HV9, CSimModule::kLcd, std::make_shared<CSimLcdController>()},
      {11, COMPONENT_VIDEO1, VIDEO_ZP21, CSimModule::kLw82, std::make_shared<CSimLw82Board>()},
      {12, COMPONENT_VIDEO1, VIDEO_HV9, CSimModule::kLw82r, std::make_shared<CSimLw82rBoard>()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.piece->Name());
    CSimUnit unit;
    ASSERT_TRUE(unit.IsOk());
    unit.AddModule(c.module, c.piece);
    WizardRun wizard;
    CUpgradeSetup& setup = wizard.Setup();
    setup.m_portName = unit.SlavePath();
    // Entering at a step skips detection, so the port is opened here, at 115200 baud, as detection
    // would leave it.
    setup.m_port = std::make_unique<CComPort>();
    ASSERT_TRUE(setup.m_port->Open(setup.m_portName, 115200));
    // One build key serves all three cases; the video choice is overwritten on the next line so
    // each step finds its own board.
    ASSERT_TRUE(setup.m_selected.ParseBuildKey("Q86_LW82R"));
    setup.m_selected.m_choice[CHOICE_VIDEO] = c.video;
    setup.m_load[c.component] = true;
    // Steps 8, 11 and 12 are the LCD, LW82 and LW82R steps, matching the pieces in the case table.
    ASSERT_TRUE(wizard.RunFrom(c.step));
    EXPECT_EQ(wizard.Result(c.component), kResultOk);
    // A piece's name plus ": done" is the stage it records on success, as in "LCD controller:
    // done" of the lcd file run.
    EXPECT_TRUE(Recorded(unit, c.piece->Name() + ": done"));
  }
}

TEST(MainFirmwareInWizard, NormalModeGoesOnAndRestoresSettings) {
  CSimUnit unit;
  ASSERT_TRUE(unit.IsOk());
  unit.MainFirmware().SetRebootTime(std::chrono::milliseconds(5));  // the waits are shrunk too
  testsupport::LogCapture log;
  WizardRun wizard;
  CUpgradeSetup& setup = wizard.Setup();
  setup.m_portName = unit.SlavePath();
  setup.m_port = std::make_unique<CComPort>();
  ASSERT_TRUE(setup.m_port->Open(setup.m_portName, 115200));
  // The unit's main version is set as detection would have recorded it, since the run starts past
  // detection.
  setup.m_unit.m_versions[VERSION_MAIN] = "v1.40";
  ASSERT_TRUE(setup.m_selected.ParseBuildKey("Q86_LW82R"));
  ASSERT_TRUE(setup.SelectFirmware());
  setup.m_load[COMPONENT_MAIN] = true;
  // Step 7 is the main firmware step; the run goes on from it to the summary.
  ASSERT_TRUE(wizard.RunFrom(7));
  EXPECT_EQ(wizard.Result(COMPONENT_MAIN), kResultOk);
  // m_mainProgrammed is one of the inputs AfterProgrammer reads when it chooses the next step.
  EXPECT_TRUE(setup.m_mainProgrammed);
  EXPECT_TRUE(log.Contains("restore user settings complete"));
  EXPECT_EQ(unit.MainFirmware().GetState(), CSimModulePiece::State::kFinished);
}

TEST(MainFirmwareInWizard, UnitInBootLoaderIsRecoveredFromDetectionToSummary) {
  CSimUnit unit;
  ASSERT_TRUE(unit.IsOk());
  auto chip = unit.StartBootLoader();
  const BuiltinBlob id = GetBuiltin(BuiltinId::mcu_id_code);
  // The simulated chip reports the ID code held in the program's built-in data.
  chip->SetIdCode(std::string(reinterpret_cast<const char*>(id.data), id.size));
  WizardRun wizard;
  CUpgradeSetup& setup = wizard.Setup();
  setup.m_portName = unit.SlavePath();
  // GoToStep is used instead of RunFrom because the run must stop at step 4, where the user
  // confirms the hardware, before Next is pressed.
  wizard.Dialog().GoToStep(2);
  // Detection finds the boot loader; the user confirms the hardware.
  ASSERT_TRUE(wizard.WaitForStep(4));
  EXPECT_EQ(setup.m_detectMode, DETECT_BOOT_LOADER);
  // In the programmer walk, a boot loader recovery in the wizard ends at the summary, so one Next
  // press reaches it.
  ASSERT_TRUE(wizard.NextToSummary());
  EXPECT_EQ(wizard.Result(COMPONENT_MAIN), kResultOk);
  EXPECT_TRUE(setup.m_mainProgrammed);
  EXPECT_EQ(unit.MainFirmware().GetState(), CSimModulePiece::State::kFinished);
}

TEST(MainFirmwareInWizard, UnitInRecoveryFirmwareIsLoadedFromDetectionToSummary) {
  CSimIdentity recovering;
  // A unit whose model is Recover is detected as running recovery firmware, as the assertion below
  // checks.
  recovering.model = "Recover";
  CSimUnit unit(recovering);
  ASSERT_TRUE(unit.IsOk());
  unit.MainFirmware().SetRebootTime(std::chrono::milliseconds(5));  // the waits are shrunk too
  testsupport::LogCapture log;
  WizardRun wizard;
  CUpgradeSetup& setup = wizard.Setup();
  setup.m_portName = unit.SlavePath();
  // Started at detection; with recovery firmware the run reaches the summary without a press of
  // Next.
  ASSERT_TRUE(wizard.RunFrom(2));
  EXPECT_EQ(setup.m_detectMode, DETECT_RECOVERY);
  EXPECT_EQ(wizard.Result(COMPONENT_MAIN), kResultOk);
  // No user settings are read from a unit in recovery firmware.
  EXPECT_FALSE(log.Contains("retrieve current user settings"));
  EXPECT_EQ(unit.MainFirmware().GetState(), CSimModulePiece::State::kFinished);
}

// The DSP board step or the DQ86 module step, with the built-in images of the board chosen.
struct DspBoardRun {
  const char* name;
  int dspChoice;
  CSimModule module;
  // A factory, so each test instance attaches a fresh piece whose load count starts at zero.
  std::function<std::shared_ptr<CSimModulePiece>()> makePiece;
};

const DspBoardRun kDspBoards[] = {
    {"dsp", DSP_BUILT_IN, CSimModule::kDsp, [] { return std::make_shared<CSimDsp>(); }},
    {"dq34", DSP_DQ86, CSimModule::kDq34, [] { return std::make_shared<CSimDq34>(); }},
};

class DspBoardInWizard : public testing::TestWithParam<DspBoardRun> {};

TEST_P(DspBoardInWizard, ChosenBoardIsLoadedAndTheOtherStepSkipped) {
  CSimUnit unit;
  ASSERT_TRUE(unit.IsOk());
  const std::shared_ptr<CSimModulePiece> piece = GetParam().makePiece();
  unit.AddModule(GetParam().module, piece);
  testsupport::LogCapture log;
  WizardRun wizard;
  CUpgradeSetup& setup = wizard.Setup();
  setup.m_portName = unit.SlavePath();
  setup.m_port = std::make_unique<CComPort>();
  ASSERT_TRUE(setup.m_port->Open(setup.m_portName, 115200));
  ASSERT_TRUE(setup.m_selected.ParseBuildKey("Q86_LW82R"));
  setup.m_selected.m_choice[CHOICE_DSP] = GetParam().dspChoice;
  ASSERT_TRUE(setup.SelectFirmware());
  setup.m_load[COMPONENT_DSP] = true;
  // Step 9 is the board's, step 10 the module's; the other one is skipped.
  ASSERT_TRUE(wizard.RunFrom(9));
  EXPECT_EQ(wizard.Result(COMPONENT_DSP), kResultOk);
  EXPECT_EQ(piece->Loads(), 1);
  EXPECT_EQ(piece->GetState(), CSimModulePiece::State::kFinished);
  // Exactly one of the two upgrade starts is logged: the one of the chosen board.
  EXPECT_EQ(log.Contains("start DSP upgrade"), GetParam().dspChoice == DSP_BUILT_IN);
  EXPECT_EQ(log.Contains("start DQ34 upgrade"), GetParam().dspChoice == DSP_DQ86);
}

INSTANTIATE_TEST_SUITE_P(Boards, DspBoardInWizard, testing::ValuesIn(kDspBoards),
                         testsupport::ParamName());

// The video module steps entered as detection leaves the state: the ZP61 step alone, and
// the ZP41's two steps one after the other.
TEST(VideoModulesInWizard, LoadFromTheirStepsToSummary) {
  const struct {
    int video;
    int step;
    std::vector<int> components;
  } cases[] = {
      {VIDEO_ZP61, 13, {COMPONENT_VIDEO1}},
      {VIDEO_ZP41, 15, {COMPONENT_VIDEO1, COMPONENT_VIDEO2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.video);
    CSimUnit unit;
    ASSERT_TRUE(unit.IsOk());
    // Every case attaches all three pieces; only those of the chosen module are checked below.
    const auto zp61 = std::make_shared<CSimZp61Module>();
    const auto videoMcu = std::make_shared<CSimVideoMcu>();
    const auto vxp = std::make_shared<CSimVxp>();
    unit.AddModule(CSimModule::kZp61, zp61);
    unit.AddModule(CSimModule::kVideoMcu, videoMcu);
    unit.AddModule(CSimModule::kVideoVxp, vxp);
    WizardRun wizard;
    CUpgradeSetup& setup = wizard.Setup();
    setup.m_portName = unit.SlavePath();
    setup.m_port = std::make_unique<CComPort>();
    ASSERT_TRUE(setup.m_port->Open(setup.m_portName, 115200));
    // The Q82A_VXP build key serves both cases, with the video choice overwritten next.
    ASSERT_TRUE(setup.m_selected.ParseBuildKey("Q82A_VXP"));
    setup.m_selected.m_choice[CHOICE_VIDEO] = c.video;
    ASSERT_TRUE(setup.SelectFirmware());
    for (const int component : c.components) setup.m_load[component] = true;
    // Step 13 is the ZP61 step and 15 the first ZP41 step; the ZP41 case goes through both of its
    // steps to the summary.
    ASSERT_TRUE(wizard.RunFrom(c.step));
    for (const int component : c.components) {
      EXPECT_EQ(wizard.Result(component), kResultOk) << component;
    }
    if (c.video == VIDEO_ZP61) {
      ExpectLoadedOnce(*zp61);
      // Each section's flash must equal, byte for byte, the image the setup holds for it.
      for (int i = 0; i < CSimZp61Module::kSectionCount; ++i) {
        EXPECT_EQ(zp61->Flash(i).Bytes(),
                  std::string(reinterpret_cast<const char*>(setup.m_zp61.GetImageData(i)),
                              setup.m_zp61.GetImageSize(i)));
      }
    } else {
      ExpectLoadedOnce(*videoMcu);
      ExpectLoadedOnce(*vxp);
    }
  }
}

// Which of the three video module steps take part, for every video module and load flag.
TEST(VideoModulesInWizard, StepsTakePartForTheirModulesAndFlags) {
  // The four video choices whose ZP61 step takes part when VIDEO1 is loaded.
  const auto zp61Family = [](int video) {
    return video == VIDEO_ZP25 || video == VIDEO_ZP25E || video == VIDEO_ZP61 ||
           video == VIDEO_ZP63;
  };
  // Every video choice with every pair of load flags: VIDEO_CHOICE_COUNT × 4 setups, each checked
  // against all three steps.
  for (int video = 0; video < VIDEO_CHOICE_COUNT; ++video) {
    for (const bool video1 : {false, true}) {
      for (const bool video2 : {false, true}) {
        SCOPED_TRACE(testing::Message() << video << video1 << video2);
        CUpgradeSetup setup;
        setup.m_selected.m_choice[CHOICE_VIDEO] = video;
        setup.m_load[COMPONENT_VIDEO1] = video1;
        setup.m_load[COMPONENT_VIDEO2] = video2;
        const struct {
          const wxChar* step;
          bool enabled;
        } steps[] = {
            {wxT("CUpgradeZP61Step"), zp61Family(video) && video1},
            {wxT("CUpgradeVXP1Step"), video == VIDEO_ZP41 && video1},
            {wxT("CUpgradeVXP2Step"), video == VIDEO_ZP41 && video2},
        };
        for (const auto& s : steps) {
          // Steps are made by class name through wxWidgets' dynamic class info; a name that is not
          // registered gives null, which the assertion catches.
          std::unique_ptr<CUpgradeStep> step(
              dynamic_cast<CUpgradeStep*>(wxCreateDynamicObject(s.step)));
          ASSERT_TRUE(step) << s.step;
          // IsEnabled decides from the setup the step points to, so the pointer is set before
          // asking; the unique_ptr deletes the step afterwards.
          step->m_setup = &setup;
          EXPECT_EQ(step->IsEnabled(), s.enabled) << s.step;
        }
      }
    }
  }
}

}  // namespace
