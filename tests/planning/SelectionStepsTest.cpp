// Hardware, mezzanine and component selection steps on real panels: the lists each model
// offers, what Next writes into the shared state and logs, and the component table.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <memory>
#include <ostream>
#include <vector>

#include "app/UpgradeDialog.h"
#include "planning/SelectHardwarePanel.h"
#include "planning/UpgradeSetup.h"
#include "support/GuiWait.h"
#include "support/LogCapture.h"
#include "wizard/UpgradeStep.h"

// Readable texts in failure messages.
void PrintTo(const wxString& text, std::ostream* out) { *out << '"' << text.utf8_string() << '"'; }

namespace {

using testsupport::LogCapture;
using testsupport::PumpUntil;
using Lines = std::vector<wxString>;

// The hardware as detection reports it; the selected build starts as a copy.
struct Hardware {
  const char* model;
  int video;
  int dsp;
  int stereoAudio;
  // ORed into the word after the setters, so a case can give the unit bits (mezzanine slot values,
  // for example) that no setter writes; 0 leaves the word as the setters made it.
  uint32_t extraConfig;  // bits the unit reports beyond the ones the setters write
};

// Fills m_unit through the setters, asserting each one accepts its value, then ORs in extraConfig
// and copies the whole unit into m_selected, so every panel starts with the selection equal to the
// detected unit. An ASSERT inside a void helper only returns from the helper, so a rejected value
// stops the setup while the calling test goes on with a partly filled unit.
void Detect(CUpgradeSetup& setup, const Hardware& hardware) {
  CBuildInfo& unit = setup.m_unit;
  ASSERT_TRUE(unit.SetModel(hardware.model));
  // The second argument is 0 for every unit built here.
  ASSERT_TRUE(unit.SetVideo(hardware.video, 0));
  ASSERT_TRUE(unit.SetStereoAudio(hardware.stereoAudio));
  ASSERT_TRUE(unit.SetDsp(hardware.dsp));
  // Applied after the setters so none of them can overwrite these bits.
  unit.m_config |= hardware.extraConfig;
  setup.m_selected = unit;
}

// Copies the strings in display order, so a list compares against a Lines constant with EXPECT_EQ
// and prints as quoted texts through PrintTo.
Lines Items(const wxChoice* choice) {
  Lines items;
  for (const wxString& item : choice->GetStrings()) items.push_back(item);
  return items;
}

// What a user's pick in a choice does: the selection changes, then the choice reports it.
void Pick(wxChoice* choice, const wxString& item) {
  // SetStringSelection fails for an item the list lacks; the assertion names that item instead of
  // sending an event for a stale selection.
  ASSERT_TRUE(choice->SetStringSelection(item)) << item;
  // A programmatic selection sends no wxEVT_CHOICE, so the event is built by hand with the id,
  // object, index and text a handler may read.
  wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
  event.SetEventObject(choice);
  event.SetInt(choice->GetSelection());
  event.SetString(item);
  // Sent through the choice's own handler, so it reaches handlers bound on the control and, as a
  // command event, those of its parents.
  choice->GetEventHandler()->ProcessEvent(event);
}

// Looks the window up by name among the panel's descendants and downcasts it; a missing or
// differently typed window is a non-fatal failure and yields nullptr, so callers check before use.
template <class T>
T* Find(wxWindow* panel, const wxString& name) {
  auto* window = dynamic_cast<T*>(wxWindow::FindWindowByName(name, panel));
  EXPECT_NE(window, nullptr) << name;
  return window;
}

// Video boards each model offers, in list order; the Q86 list lacks ZP21 and ZP41.
const Lines kQ82AVideo = {"ZP21", "ZP25", "ZP25e", "HV9", "ZP41", "ZP61", "ZP63"};
const Lines kQ86Video = {"ZP25", "ZP25e", "HV9", "ZP61", "ZP63"};

// Expected instruction for a normally detected unit; compared through Flat, so only the wording
// counts.
const wxString kNormalText =
    "Please make sure the correct hardware components of your unit are selected below and then "
    "press Next to continue.\n\nIf you are only performing a software update, the correct "
    "values should already be selected by default.\n\nIf you changed the DSP board also double "
    "check the correct model is selected.";
// Expected instruction when the unit was found in boot-loader mode.
const wxString kRecoveryText =
    "A unit was found in recovery mode.\n\nPlease select the correct model and hardware "
    "components below and then press Next to attempt to recover the unit.";

// A text without its line breaks: the page wraps long lines to the dialog's width.
wxString Flat(wxString text) {
  // Each newline becomes a space; both sides go through Flat, so where the page breaks its lines
  // does not matter.
  text.Replace("\n", " ");
  return text;
}

// Enters the steps the way the wizard does: by class name, with the shared state set, and
// with the panel as a child of a window the size of the wizard's content.
class SelectionTest : public testing::Test {
 protected:
  // Gives the panels a parent with a fixed 700 by 560 client area, the width the note-wrapping
  // check in ComponentTable measures against.
  SelectionTest() {
    m_frame = new wxFrame(nullptr, wxID_ANY, "selection");
    m_frame->SetClientSize(700, 560);
  }
  // Destroy only schedules deletion; pumping until the weak reference clears makes sure the frame
  // and any panel still on it are gone before the next test.
  ~SelectionTest() override {
    m_frame->Destroy();
    PumpUntil([this] { return !m_frame; });
  }

  // Creates the step and asks it whether it takes part.
  bool Create(const wxChar* className) {
    // Builds the step from its class name through wx RTTI; wxDynamicCast yields nullptr for an
    // unknown name or a class that is no CUpgradeStep, which the EXPECT reports. Resetting m_step
    // deletes the step of an earlier call.
    m_step.reset(wxDynamicCast(wxCreateDynamicObject(className), CUpgradeStep));
    EXPECT_TRUE(m_step) << className;
    if (!m_step) return false;
    // Set before IsEnabled because the step decides from the shared state.
    m_step->m_setup = &m_setup;
    // Returns whether the step takes part; a failed creation returns false too, already recorded
    // as a failure.
    return m_step->IsEnabled();
  }
  // Create, and when the step is enabled build its panel.
  bool Enter(const wxChar* className) {
    // False means no panel was built; true means CreatePanel ran with m_frame as parent.
    if (!Create(className)) return false;
    m_panel = m_step->CreatePanel(m_frame);
    // The step must keep the very panel it hands back.
    EXPECT_EQ(m_step->m_panel, m_panel);
    // Sizes the panel to the frame, so best sizes such as the wrapped note's are taken at page
    // width.
    m_frame->Layout();
    return true;
  }
  // nullptr when no panel exists or it belongs to another step.
  SelectHardwarePanel* HardwarePanel() { return dynamic_cast<SelectHardwarePanel*>(m_panel); }

  // The state every step reads and writes; loops reset it per case with ResetState.
  CUpgradeSetup m_setup;
  // Weak so the destructor can wait for it to turn null after Destroy.
  wxWeakRef<wxFrame> m_frame;
  std::unique_ptr<CUpgradeStep> m_step;
  // Not owned: tests destroy it per case so the next Find searches only the current panel.
  wxWindow* m_panel = nullptr;
};

// ---- Hardware selection ----

TEST_F(SelectionTest, HardwareListsPerModel) {
  // The two cases differ only in model and expected video list; DSP, stereo audio and tuner
  // expectations are shared.
  const struct {
    const char* model;
    int video;
    const Lines& videoItems;
  } cases[] = {{"Q82A", VIDEO_ZP61, kQ82AVideo}, {"Q86", VIDEO_ZP61, kQ86Video}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    // Clears what the previous case left in the shared state before detecting again.
    m_setup.ResetState();
    // Stereo audio value 1 is expected to show as "Rev 2" below.
    Detect(m_setup, {c.model, c.video, DSP_DQ86, 1, 0});
    ASSERT_TRUE(Enter(wxT("CSelectHardwareStep")));
    SelectHardwarePanel* panel = HardwarePanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Flat(panel->m_instruction->GetLabel()), Flat(kNormalText));
    // The same model list appears whichever model was detected.
    EXPECT_EQ(Items(panel->m_model), (Lines{"Q82A", "Q86"}));
    EXPECT_EQ(panel->m_model->GetStringSelection(), c.model);
    EXPECT_EQ(Items(panel->m_video), c.videoItems);
    EXPECT_EQ(panel->m_video->GetStringSelection(), "ZP61");
    EXPECT_EQ(Items(panel->m_dsp), (Lines{"Q82A", "DQ86"}));
    EXPECT_EQ(panel->m_dsp->GetStringSelection(), "DQ86");
    EXPECT_EQ(Items(panel->m_stereoAudio), (Lines{"Rev 1", "Rev 2", "Rev 3"}));
    EXPECT_EQ(panel->m_stereoAudio->GetStringSelection(), "Rev 2");
    EXPECT_EQ(Items(panel->m_tuner), (Lines{"None"}));
    EXPECT_FALSE(panel->m_revision->IsShown());
    EXPECT_FALSE(panel->m_revisionLabel->IsShown());
    EXPECT_FALSE(panel->m_tuner->IsShown());
    EXPECT_FALSE(panel->m_tunerLabel->IsShown());
    EXPECT_TRUE(panel->m_video->IsShown());
    EXPECT_TRUE(m_step->CanGoBack());
    EXPECT_TRUE(m_step->CanGoForward());
    // Back from this step goes to kComPortStep, not the generic STEP_PREVIOUS.
    EXPECT_EQ(m_step->GetPreviousStep(), kComPortStep);
    panel->Destroy();
  }
}

// Only normal or boot-loader detection of a live unit enables the step; recovery mode and a setup
// loaded from file disable it. No panel is built.
TEST_F(SelectionTest, HardwareStepRunsOnlyForAUnitItCanDescribe) {
  const struct {
    int detectMode;
    bool fromFile;
    bool enabled;
  } cases[] = {{DETECT_NORMAL, false, true},
               {DETECT_BOOT_LOADER, false, true},
               {DETECT_RECOVERY, false, false},
               {DETECT_NORMAL, true, false}};
  for (const auto& c : cases) {
    m_setup.m_detectMode = c.detectMode;
    m_setup.m_fromFile = c.fromFile;
    // No SCOPED_TRACE here, so the streamed fields name the failing case; m_setup is not reset,
    // only these two fields overwritten.
    EXPECT_EQ(Create(wxT("CSelectHardwareStep")), c.enabled) << c.detectMode << " " << c.fromFile;
  }
}

// Stereo audio is picked first so the test shows a model change keeps that pick while refilling
// the video list.
TEST_F(SelectionTest, ModelChangeRefillsTheModelDependentLists) {
  Detect(m_setup, {"Q82A", VIDEO_ZP21, DSP_BUILT_IN, 0, 0});
  ASSERT_TRUE(Enter(wxT("CSelectHardwareStep")));
  SelectHardwarePanel* panel = HardwarePanel();
  Pick(panel->m_stereoAudio, "Rev 3");
  // A pick writes into m_selected at once, not only on Next.
  Pick(panel->m_model, "Q86");
  EXPECT_EQ(m_setup.m_selected.m_model, "Q86");
  EXPECT_EQ(Items(panel->m_video), kQ86Video);
  // The Q86 offers no ZP21, so the video choice falls to ZP25, its first item; the built-in DSP
  // keeps showing as "Q82A".
  EXPECT_EQ(panel->m_video->GetStringSelection(), "ZP25");
  EXPECT_EQ(panel->m_dsp->GetStringSelection(), "Q82A");
  EXPECT_EQ(panel->m_stereoAudio->GetStringSelection(), "Rev 3");

  // Back to the first model: the unit's own video board is offered and chosen again.
  Pick(panel->m_model, "Q82A");
  EXPECT_EQ(Items(panel->m_video), kQ82AVideo);
  EXPECT_EQ(panel->m_video->GetStringSelection(), "ZP21");
}

// Next applies the choices in the order video, stereo audio, DSP and compares build keys;
// without an HV9 (whose page follows) it settles the hardware, so a changed configuration
// word plans a detection after the main firmware.
TEST_F(SelectionTest, HardwareNextAppliesTheChoices) {
  // Lines expected when a Q82A ends up with HV9, DQ86 and Rev 3; shared by the cases whose picks
  // end there.
  const Lines selection = {"user selection: Model=Q82A",
                           "user selection: DSP=DQ86, Video=HV9, Stereo Audio=Rev 3"};
  // In every case below this line comes with redetect set.
  const wxString mismatch = "required main build does not match detected build";
  // A null model, video, DSP or stereo audio means no pick; log is every line Next writes;
  // buildKey and config are m_selected afterwards. In the boot-loader case the unit reported a
  // Q86, yet the build key changes to Q82A_LW82R without a mismatch line and without redetect.
  const struct {
    const char* name;
    int detectMode;
    Hardware unit;
    const char* model;  // picked, or nullptr
    const char* video;
    const char* dsp;
    const char* stereoAudio;
    Lines log;
    bool redetect;
    const char* buildKey;
    uint32_t config;
  } cases[] = {
      {"unchanged",
       DETECT_NORMAL,
       {"Q82A", VIDEO_ZP21, DSP_DQ86, 1, 0},
       nullptr,
       nullptr,
       nullptr,
       nullptr,
       Lines{"user selection: Model=Q82A",
             "user selection: DSP=DQ86, Video=ZP21, Stereo Audio=Rev 2"},
       false,
       "Q82A_LW82",
       0x00100001},
      // A mezzanine bit only the HV9 can have is dropped: the word is then not the unit's.
      {"mezzanine bit without an HV9",
       DETECT_NORMAL,
       {"Q82A", VIDEO_ZP21, DSP_DQ86, 1, 0x00010000},
       nullptr,
       nullptr,
       nullptr,
       nullptr,
       Lines{"user selection: Model=Q82A",
             "user selection: DSP=DQ86, Video=ZP21, Stereo Audio=Rev 2",
             "hardware config changed 00110001 -> 00100001"},
       true,
       "Q82A_LW82",
       0x00100001},
      {"other main build",
       DETECT_NORMAL,
       {"Q82A", VIDEO_ZP21, DSP_BUILT_IN, 1, 0},
       nullptr,
       "HV9",
       "DQ86",
       "Rev 3",
       Lines{selection[0], selection[1], mismatch},
       true,
       "Q82A_LW82R",
       0x00100002},
      {"same main build, other video code",
       DETECT_NORMAL,
       {"Q86", VIDEO_ZP25, DSP_DQ86, 0, 0},
       nullptr,
       "ZP61",
       nullptr,
       nullptr,
       Lines{"user selection: Model=Q86",
             "user selection: DSP=DQ86, Video=ZP61, Stereo Audio=Rev 1",
             "hardware config changed 30100000 -> 20100000"},
       true,
       "Q86_LW82R",
       0x20100000},
      {"boot loader",
       DETECT_BOOT_LOADER,
       {"Q86", VIDEO_ZP25, DSP_BUILT_IN, 0, 0},
       nullptr,
       "HV9",
       "DQ86",
       "Rev 3",
       selection,
       false,
       "Q82A_LW82R",
       0x00100002},
      {"model and board",
       DETECT_NORMAL,
       {"Q86", VIDEO_ZP61, DSP_DQ86, 2, 0},
       "Q82A",
       "HV9",
       nullptr,
       nullptr,
       Lines{selection[0], selection[1], mismatch},
       true,
       "Q82A_LW82R",
       0x00100002},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_setup.ResetState();
    m_setup.m_detectMode = c.detectMode;
    Detect(m_setup, c.unit);
    ASSERT_TRUE(Enter(wxT("CSelectHardwareStep")));
    SelectHardwarePanel* panel = HardwarePanel();
    // In boot-loader mode the panel shows the recovery text and preselects Q82A, writing it into
    // m_selected, although this case's unit reported a Q86.
    if (c.detectMode == DETECT_BOOT_LOADER) {
      EXPECT_EQ(Flat(panel->m_instruction->GetLabel()), Flat(kRecoveryText));
      EXPECT_EQ(panel->m_model->GetStringSelection(), "Q82A");
      EXPECT_EQ(m_setup.m_selected.m_model, "Q82A");
      EXPECT_EQ(Items(panel->m_video), kQ82AVideo);
    }
    // Picks go model first, so a model change refills the lists before a board is picked.
    if (c.model) Pick(panel->m_model, c.model);
    if (c.video) Pick(panel->m_video, c.video);
    if (c.dsp) Pick(panel->m_dsp, c.dsp);
    if (c.stereoAudio) Pick(panel->m_stereoAudio, c.stereoAudio);
    // Capture starts only now, so only Next's lines are compared.
    LogCapture log;
    // Next returns STEP_NEXT even when a redetection is planned.
    EXPECT_EQ(m_step->GetNextStep(), STEP_NEXT);
    EXPECT_EQ(log.Lines(), c.log);
    EXPECT_EQ(m_setup.m_redetect, c.redetect);
    EXPECT_EQ(m_setup.m_selected.m_buildKey, c.buildKey);
    EXPECT_EQ(m_setup.m_selected.m_config, c.config);
    panel->Destroy();
  }
}

// ---- HV9 mezzanine boards ----

TEST_F(SelectionTest, MezzanineStep) {
  // kRb40 alone is the word the "RB40 only" case expects, kHv9p alone that of "HV9P only".
  const uint32_t kRb40 = 0x00010000;
  const uint32_t kHv9p = 0x01000000;
  const struct {
    const char* name;
    Hardware unit;
    bool fromFile;
    bool enabled;
    const char* shown1;  // items the panel starts with
    const char* shown2;
    const char* picked1;  // user's picks, or nullptr
    const char* picked2;
    const char* logged;  // text of the log line, nullptr when Next is not reached
    // The selected word after the page, or after SettleHardware when the page is skipped. In "kept
    // as found" 0x00000F00 is dropped: kHv9p | kRb40 | 0x00100002 gives 0x01110002. In "from file"
    // 0x0F0FFF00 survives: 0x20100002 | 0x0F0FFF00 gives 0x2F1FFF02.
    uint32_t config;     // the selected word afterwards
  } cases[] = {
      // Any other video module: skipped, and the slot bits and other foreign bits cleared.
      {"ZP61",
       {"Q82A", VIDEO_ZP61, DSP_DQ86, 2, 0x0F0FFF00},
       false,
       false,
       nullptr,
       nullptr,
       nullptr,
       nullptr,
       nullptr,
       0x20100002},
      {"from file",
       {"Q82A", VIDEO_ZP61, DSP_DQ86, 2, 0x0F0FFF00},
       true,
       false,
       nullptr,
       nullptr,
       nullptr,
       nullptr,
       nullptr,
       0x2F1FFF02},
      {"HV9P only",
       {"Q82A", VIDEO_HV9, DSP_BUILT_IN, 0, 0},
       false,
       true,
       "None",
       "None",
       "HV9P",
       nullptr,
       "HV9P",
       kHv9p},
      {"both taken out",
       {"Q86", VIDEO_HV9, DSP_BUILT_IN, 1, kHv9p | kRb40 | 0x0000FF00},
       false,
       true,
       "HV9P",
       "RB40",
       "None",
       "None",
       "none",
       0x00000001},
      // The RB40 board survives Next, also beside the DSP module in the same byte.
      {"kept as found",
       {"Q82A", VIDEO_HV9, DSP_DQ86, 2, kHv9p | kRb40 | 0x00000F00},
       false,
       true,
       "HV9P",
       "RB40",
       nullptr,
       nullptr,
       "HV9P,RB40",
       0x01110002},
      {"RB40 only",
       {"Q86", VIDEO_HV9, DSP_BUILT_IN, 0, kRb40},
       false,
       true,
       "None",
       "RB40",
       nullptr,
       nullptr,
       "RB40",
       kRb40},
      // A slot value that names no board shows as "None".
      {"unknown slot values",
       {"Q82A", VIDEO_HV9, DSP_BUILT_IN, 0, 0x02020000},
       false,
       true,
       "None",
       "None",
       nullptr,
       nullptr,
       "none",
       0x00000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_setup.ResetState();
    m_setup.m_fromFile = c.fromFile;
    Detect(m_setup, c.unit);
    // Started before Enter; since front() must be the Next line, building the panel logs nothing.
    LogCapture log;
    // ASSERT ends the whole test at the first case whose enabled state is wrong.
    ASSERT_EQ(Enter(wxT("CSelectLW82RConfigStep")), c.enabled);
    // Whether shown or not, the word is settled once the page is passed.
    if (!c.enabled) m_setup.SettleHardware();
    if (c.enabled) {
      EXPECT_TRUE(m_step->CanGoBack());
      EXPECT_TRUE(m_step->CanGoForward());
      // Back here is the generic STEP_PREVIOUS, unlike the hardware step.
      EXPECT_EQ(m_step->GetPreviousStep(), STEP_PREVIOUS);
      auto* slot1 = Find<wxChoice>(m_panel, "ID_MEZZANINE_1");
      auto* slot2 = Find<wxChoice>(m_panel, "ID_MEZZANINE_2");
      ASSERT_TRUE(slot1 && slot2);
      // Slot 1 only offers HV9P and slot 2 only RB40; a slot value naming neither board selects
      // "None".
      EXPECT_EQ(Items(slot1), (Lines{"None", "HV9P"}));
      EXPECT_EQ(Items(slot2), (Lines{"None", "RB40"}));
      EXPECT_EQ(slot1->GetStringSelection(), c.shown1);
      EXPECT_EQ(slot2->GetStringSelection(), c.shown2);
      if (c.picked1) Pick(slot1, c.picked1);
      if (c.picked2) Pick(slot2, c.picked2);
      EXPECT_EQ(m_step->GetNextStep(), STEP_NEXT);
      ASSERT_FALSE(log.Lines().empty());
      // Kept boards are joined by a comma with no space; with neither kept the log says "none" in
      // lower case though the choices show "None".
      EXPECT_EQ(log.Lines().front(), wxString("user selection: Video Config = ") + c.logged);
      m_panel->Destroy();
    }
    // Printed in hex so a mismatch is readable.
    EXPECT_EQ(m_setup.m_selected.m_config, c.config) << std::hex << m_setup.m_selected.m_config;
  }
}

// ---- Component selection ----

// One component row as the panel should show it; hidden rows are left out of a case.
struct Row {
  // kind indexes kRowNames; texts must match the labels exactly; ticked is both the preselection
  // and the expected m_load after Next.
  int kind;
  const char* name;
  const char* detected;
  const char* latest;
  bool ticked;
};

// Control names per component, in COMPONENT_ order: name, detected, latest, load. The loops index
// it with 0 to COMPONENT_COUNT - 1, so the constants must follow this order.
const char* const kRowNames[COMPONENT_COUNT][4] = {
    {"ID_MAIN_NAME", "ID_MAIN_DETECTED", "ID_MAIN_LATEST", "ID_MAIN_LOAD"},
    {"ID_LCD_NAME", "ID_LCD_DETECTED", "ID_LCD_LATEST", "ID_LCD_LOAD"},
    {"ID_DSP_NAME", "ID_DSP_DETECTED", "ID_DSP_LATEST", "ID_DSP_LOAD"},
    {"ID_VIDEO_NAME_1", "ID_VIDEO_DETECTED_1", "ID_VIDEO_LATEST_1", "ID_VIDEO_LOAD_1"},
    {"ID_VIDEO_NAME_2", "ID_VIDEO_DETECTED_2", "ID_STATICTEXT17", "ID_VIDEO_LOAD_2"},
    {"ID_LUMORA_NAME", "ID_LUMORA_DETECTED", "ID_LUMORA_LATEST", "ID_LUMORA_LOAD"},
    {"ID_UART_NAME", "ID_UART_DETECTED", "ID_UART_LATEST", "ID_UART_LOAD"},
};

// Compared after each newline in the label is replaced by a space.
const wxString kLumoraNote =
    "*To perform a Lumora/OSD upgrade you must have a Lumora USB stick image or the Lumora card "
    "must be connected to the Internet.";

TEST_F(SelectionTest, ComponentTable) {
  // Detected versions in m_versions order: Main, LCD, DSP, Video, Video MCU, Video VXP,
  // Lumora/OSD, UART. The latest ones are the loader's own releases.
  const struct {
    // detected needs at least VERSION_COUNT entries, since the loop below reads that many. In
    // these rows a tick marks a detected version differing from the latest, an empty one included;
    // the Lumora asterisk, as in v3.6.2 against v3.6.2*, does not tick. The ZP41 case splits the
    // video into MCU and VXP rows from the fifth and sixth entries.
    const char* name;
    Hardware unit;
    Lines detected;
    std::vector<Row> rows;
    bool note;
  } cases[] = {
      {"Q82A ZP21",
       {"Q82A", VIDEO_ZP21, DSP_BUILT_IN, 0, 0},
       {"v1.29", "v1.14", "", "v1.01", "", "", "", ""},
       {{COMPONENT_MAIN, "Main", "v1.29", "v1.29", false},
        {COMPONENT_DSP, "DSP", "", "v1.05b", true},
        {COMPONENT_VIDEO1, "Video", "v1.01", "v1.02", true}},
       false},
      {"Q86 ZP61",
       {"Q86", VIDEO_ZP61, DSP_BUILT_IN, 1, 0},
       {"v1.28", "v1.14", "v1.05a", "v1.10", "", "", "v3.6.2", ""},
       {{COMPONENT_MAIN, "Main", "v1.28", "v1.29", true},
        {COMPONENT_LCD, "LCD", "v1.14", "v1.14", false},
        {COMPONENT_DSP, "DSP", "v1.05a", "v1.05b", true},
        {COMPONENT_VIDEO1, "Video", "v1.10", "v1.10", false},
        {COMPONENT_LUMORA, "Lumora/OSD", "v3.6.2", "v3.6.2*", false}},
       true},
      {"Q82A ZP41",
       {"Q82A", VIDEO_ZP41, DSP_BUILT_IN, 2, 0},
       {"v1.29", "", "v1.05", "", "v1.06", "v0.99", "v3.6.1", "v1.00"},
       {{COMPONENT_MAIN, "Main", "v1.29", "v1.29", false},
        {COMPONENT_DSP, "DSP", "v1.05", "v1.05b", true},
        {COMPONENT_VIDEO1, "Video MCU", "v1.06", "v1.06", false},
        {COMPONENT_VIDEO2, "Video VXP", "v0.99", "v1.00", true}},
       false},
      {"Q86 HV9 with the DSP module",
       {"Q86", VIDEO_HV9, DSP_DQ86, 0, 0},
       {"v1.29", "v1.13", "v1.20", "v1.13", "", "", "v3.6.1", ""},
       {{COMPONENT_MAIN, "Main", "v1.29", "v1.29", false},
        {COMPONENT_LCD, "LCD", "v1.13", "v1.14", true},
        {COMPONENT_DSP, "DSP", "v1.20", "v1.20", false},
        {COMPONENT_VIDEO1, "Video", "v1.13", "v1.13", false}},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_setup.ResetState();
    Detect(m_setup, c.unit);
    for (int i = 0; i < VERSION_COUNT; ++i) m_setup.m_unit.m_versions[i] = c.detected[i];
    m_setup.SettleHardware();  // as the hardware page's Next does
    // Started before Enter to show building the table logs nothing.
    LogCapture log;
    ASSERT_TRUE(Enter(wxT("CSelectUpgradeStep")));
    EXPECT_TRUE(log.Lines().empty());

    // Zeroed so hidden rows expect m_load false after Next.
    bool expectedLoad[COMPONENT_COUNT] = {};
    for (int kind = 0; kind < COMPONENT_COUNT; ++kind) {
      SCOPED_TRACE(kRowNames[kind][0]);
      const Row* row = nullptr;
      // The last matching row wins; each case holds at most one per kind.
      for (const Row& r : c.rows) {
        if (r.kind == kind) row = &r;
      }
      auto* name = Find<wxStaticText>(m_panel, kRowNames[kind][0]);
      auto* detected = Find<wxStaticText>(m_panel, kRowNames[kind][1]);
      auto* latest = Find<wxStaticText>(m_panel, kRowNames[kind][2]);
      auto* load = Find<wxCheckBox>(m_panel, kRowNames[kind][3]);
      ASSERT_TRUE(name && detected && latest && load);
      // All four controls of a row must be shown or hidden together.
      for (wxWindow* control : {static_cast<wxWindow*>(name), static_cast<wxWindow*>(detected),
                                static_cast<wxWindow*>(latest), static_cast<wxWindow*>(load)}) {
        EXPECT_EQ(control->IsShown(), row != nullptr) << control->GetName();
      }
      if (row) {
        EXPECT_EQ(name->GetLabel(), row->name);
        EXPECT_EQ(detected->GetLabel(), row->detected);
        EXPECT_EQ(latest->GetLabel(), row->latest);
        EXPECT_EQ(load->GetValue(), row->ticked);
        expectedLoad[kind] = row->ticked;
      } else {
        // A hidden row's box must be unticked, so Next never loads a component the user could not
        // see.
        EXPECT_FALSE(load->GetValue());
      }
    }
    auto* note = Find<wxStaticText>(m_panel, "ID_STATICTEXT2");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->IsShown(), c.note);
    if (c.note) {
      wxString text = note->GetLabel();
      text.Replace("\n", " ");
      EXPECT_EQ(text, kLumoraNote);
      // Wrapped at the page's width, not at a fixed part of it.
      const int pageWidth = m_panel->GetParent()->GetClientSize().x;
      EXPECT_LE(note->GetBestSize().x, pageWidth);
      EXPECT_GT(note->GetBestSize().x, pageWidth * 3 / 4);
    }

    // Next copies each box's state into m_load; the loop checks every component, hidden ones too.
    EXPECT_EQ(m_step->GetNextStep(), STEP_NEXT);
    for (int kind = 0; kind < COMPONENT_COUNT; ++kind) {
      EXPECT_EQ(m_setup.m_load[kind], expectedLoad[kind]) << kind;
    }
    m_panel->Destroy();
  }
}

TEST_F(SelectionTest, ComponentPanelTextsAndUserTicks) {
  // Only Main's version is set: v1.29 matches its latest, so Main starts unticked, while LCD has
  // no detected version and starts ticked.
  Detect(m_setup, {"Q86", VIDEO_ZP25, DSP_DQ86, 0, 0});
  m_setup.m_unit.m_versions[VERSION_MAIN] = "v1.29";
  m_setup.SettleHardware();
  ASSERT_TRUE(Enter(wxT("CSelectUpgradeStep")));
  EXPECT_EQ(Find<wxStaticText>(m_panel, "ID_STATICTEXT1")->GetLabel(),
            "Please select the firmware components you wish to load.\n\nBy default, only items "
            "which are not detected as already being the latest version are selected.");
  const char* const headers[][2] = {{"ID_STATICTEXT11", "Firmware"},
                                    {"ID_STATICTEXT5", "Detected Version"},
                                    {"ID_STATICTEXT6", "Latest Version"},
                                    {"ID_STATICTEXT7", "Load?"}};
  for (const auto& header : headers) {
    auto* text = Find<wxStaticText>(m_panel, header[0]);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetLabel(), header[1]);
    EXPECT_EQ(text->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
  }
  EXPECT_TRUE(m_step->CanGoBack());
  EXPECT_TRUE(m_step->CanGoForward());
  EXPECT_EQ(m_step->GetPreviousStep(), STEP_PREVIOUS);

  // The user's ticks win over the preselection.
  auto* main = Find<wxCheckBox>(m_panel, "ID_MAIN_LOAD");
  auto* lcd = Find<wxCheckBox>(m_panel, "ID_LCD_LOAD");
  ASSERT_TRUE(main && lcd);
  EXPECT_FALSE(main->GetValue());
  EXPECT_TRUE(lcd->GetValue());
  // SetValue sends no checkbox event, so this passes only if Next reads the boxes' current states
  // rather than tracking clicks.
  main->SetValue(true);
  lcd->SetValue(false);
  LogCapture log;
  m_step->GetNextStep();
  const CBuildInfo& selected = m_setup.m_selected;
  // Next writes exactly two lines: the hardware summary, then the component list.
  ASSERT_EQ(log.Lines().size(), 2u);
  // Stereo audio and tuner names come from GetSelectionName, so the test does not fix those texts;
  // the word prints as eight upper-case hex digits.
  EXPECT_EQ(log.Lines()[0], "hardware selected: model Q86, DSP DQ86, video ZP25, stereo audio " +
                                selected.GetSelectionName(CHOICE_STEREO_AUDIO) + ", tuner " +
                                selected.GetSelectionName(CHOICE_TUNER) +
                                wxString::Format(", config %08X", selected.m_config));
  EXPECT_TRUE(log.Lines()[1].StartsWith("components selected: Main")) << log.Lines()[1];
  EXPECT_FALSE(log.Lines()[1].Contains("LCD")) << log.Lines()[1];
  EXPECT_TRUE(m_setup.m_load[COMPONENT_MAIN]);
  EXPECT_FALSE(m_setup.m_load[COMPONENT_LCD]);
  // UART has no row for this unit and stays unloaded.
  EXPECT_FALSE(m_setup.m_load[COMPONENT_UART]);
}

// Settling the hardware (a hardware page's Next, or detection where no page asks) decides
// whether the component step is shown; the step itself only reads that.
TEST_F(SelectionTest, ComponentStepShownOnlyForAnUnchangedUnitInNormalMode) {
  // selectedExtra is ORed into m_selected only; the logged change reads unit word then selected
  // word, 0x20100001 plus 0x00000002 giving 20100003. A from-file setup with the same extra bits
  // logs nothing and plans no redetection.
  const struct {
    const char* name;
    int detectMode;
    bool fromFile;
    bool redetect;
    uint32_t selectedExtra;  // bits of the selected word the unit does not have
    bool enabled;
    Lines log;
    bool redetectAfter;
  } cases[] = {
      {"unchanged", DETECT_NORMAL, false, false, 0, true, {}, false},
      {"config changed",
       DETECT_NORMAL,
       false,
       false,
       0x00000002,
       false,
       {"hardware config changed 20100001 -> 20100003"},
       true},
      {"main build changed", DETECT_NORMAL, false, true, 0, false, {}, true},
      {"boot loader", DETECT_BOOT_LOADER, false, false, 0, false, {}, false},
      {"from file", DETECT_NORMAL, true, false, 0x00000002, false, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_setup.ResetState();
    m_setup.m_detectMode = c.detectMode;
    m_setup.m_fromFile = c.fromFile;
    m_setup.m_redetect = c.redetect;
    Detect(m_setup, {"Q82A", VIDEO_ZP61, DSP_DQ86, 1, 0});
    m_setup.m_selected.m_config |= c.selectedExtra;
    LogCapture log;
    // Settled before Create because IsEnabled only reads the outcome.
    m_setup.SettleHardware();
    EXPECT_EQ(Create(wxT("CSelectUpgradeStep")), c.enabled);
    EXPECT_EQ(log.Lines(), c.log);
    EXPECT_EQ(m_setup.m_redetect, c.redetectAfter);
    // The catalogue entries are chosen whether or not the step is shown.
    if (c.detectMode == DETECT_NORMAL) {
      // Checked only for normal detection; this Q82A unit's catalogue main entry is v1.29.
      EXPECT_EQ(m_setup.m_selected.m_versions[VERSION_MAIN], "v1.29");
    }
  }
}

// The steps as the wizard walks them: from the hardware step through the mezzanine step to
// the component table, with the choices carried in the shared state.
TEST(SelectionWalk, HardwareThroughComponents) {
  // Weak so the end of the test can wait until the dialog is really gone. The extra bits are kHv9p
  // | kRb40, so both slots start filled.
  wxWeakRef<upgradeDialog> dialog = new upgradeDialog(nullptr, wxID_ANY);
  dialog->Show();
  Detect(dialog->m_setup, {"Q82A", VIDEO_HV9, DSP_DQ86, 0, 0x01010000});
  dialog->m_setup.m_unit.m_versions[VERSION_MAIN] = "v1.29";
  // Sends the Next button's click event through its handler, as a user's click would.
  auto next = [&] {
    wxCommandEvent click(wxEVT_BUTTON, dialog->GetNextButton()->GetId());
    click.SetEventObject(dialog->GetNextButton());
    dialog->GetNextButton()->GetEventHandler()->ProcessEvent(click);
  };
  // The hardware step sits at index 4; with an HV9 the next index, 5, is the mezzanine page.
  dialog->GoToStep(4);
  ASSERT_EQ(dialog->GetStepIndex(), 4);
  next();
  ASSERT_EQ(dialog->GetStepIndex(), 5);
  // RB40 is preselected from the bits detection reported.
  EXPECT_EQ(Find<wxChoice>(dialog->GetContent(), "ID_MEZZANINE_2")->GetStringSelection(), "RB40");
  next();
  ASSERT_EQ(dialog->GetStepIndex(), kSelectUpgradeStep);
  EXPECT_FALSE(dialog->m_setup.m_redetect);
  // Both boards kept and no hardware changed, so no redetection is planned and Next goes straight
  // on to the component table.
  EXPECT_EQ(dialog->m_setup.m_selected.m_config, 0x01110000u);
  // Main's detected v1.29 matches its latest, so it starts unticked.
  EXPECT_FALSE(Find<wxCheckBox>(dialog->GetContent(), "ID_MAIN_LOAD")->GetValue());
  dialog->Destroy();
  // PumpUntil reports whether the condition came true; the EXPECT turns a dialog that never goes
  // into a failure.
  EXPECT_TRUE(PumpUntil([&] { return !dialog; }));
}

}  // namespace
