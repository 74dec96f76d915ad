// The Lumora card upgrade against the simulated card: the card's paths through USB and the
// Internet, its errors, the questions it asks, the Start and Cancel button and the
// handshake failures.
#include <gtest/gtest.h>
#include <wx/defs.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "programmers/LumoraUpgrade.h"
#include "programmers/LumoraView.h"
#include "run/Failure.h"
#include "sim/SimLumoraCard.h"
#include "sim/SimModuleLoader.h"
#include "support/WaitFor.h"
#include "tests/programmers/ProgrammerFixture.h"

using namespace std::chrono_literals;
using Kind = CSimLumoraLine::Kind;

namespace {

// The panel's first text, compared whole with view.texts[0], so any change to the upgrade's intro
// wording must be copied here.
const wxString kIntro =
    "To perform a Lumora/OSD upgrade you must have a Lumora USB stick image or the Lumora card "
    "must be connected to the Internet. If you want to use a USB stick please make sure it is "
    "connected now. Press the Start button to initiate the Lumora upgrade.";
// Logged first and shown as the panel's second text; later panel texts start with it, so several
// expected last texts are built on top of it.
const wxString kInitiating = "Initiating Lumora/OSD upgrade.";
// StatusLog keeps this line by exact match because, unlike the other status messages, it does not
// end with a period.
const wxString kCompleted = "Lumora/OSD upgrade completed successfully";

// The panel as the dialogue sees it: what it shows, and a button pressed by script.
class RecordingView : public CLumoraView {
 public:
  // Every text is recorded in order before onText runs, so a test can press Cancel, flag closing
  // or unplug the adapter at a chosen point of the card's progress; onText runs on whichever
  // thread called ShowText.
  void ShowText(const wxString& text) override {
    texts.push_back(text);
    if (onText) onText(text);
  }
  // Every value is kept, including the opening 0, so tests can check both the first and the last
  // value and the clamping in between.
  void SetGauge(int percent) override { gauge.push_back(percent); }
  // Arming any button clears pressed first, so a press of Start is not carried over as a press of
  // Cancel; with autoStart, Start counts as pressed at once, and the labels collect in order, for
  // example "Start" then "Cancel".
  void ArmButton(CardButton button) override {
    pressed = false;
    buttons.push_back(CardButtonLabel(button));
    if (button == CardButton::Start && autoStart) pressed = true;
  }
  // Counting polls lets NothingIsSentBeforeStartIsPressed wait until the upgrade has asked several
  // times before the button is released.
  bool IsButtonPressed() override {
    ++polls;
    return pressed;
  }

  bool autoStart = true;
  std::function<void(const wxString&)> onText;
  // pressed and polls are atomic because tests set and read them on the test thread while Run
  // polls them on a worker thread.
  std::atomic<bool> pressed{false};
  std::atomic<int> polls{0};
  // These plain vectors are read only after Run has returned or its thread has been joined.
  std::vector<wxString> texts;
  std::vector<int> gauge;
  std::vector<wxString> buttons;
};

// Builds a question line for a script; any kind other than kAskModel gets the tag question's text.
CSimLumoraLine Ask(Kind kind) {
  return {kind,
          kind == Kind::kAskModel ? CSimLumoraCard::kModelQuestion : CSimLumoraCard::kTagQuestion,
          CSimLumoraCard::kLineGap};
}

// Gives a status line with its text exactly as written, so tests can feed lines in wrong case,
// with bad fields or as garbage, which CSimLumoraCard::Status would not build.
CSimLumoraLine Raw(const std::string& text) {
  return {Kind::kStatus, text, CSimLumoraCard::kLineGap};
}

// The card's questions, then its status lines given by their fields.
CSimLumoraCard::Script Script(const std::vector<std::string>& statusFields) {
  // The model and tag questions always come first, so the handshake answers are sent before any
  // status line arrives.
  CSimLumoraCard::Script script = {Ask(Kind::kAskModel), Ask(Kind::kAskTag)};
  for (const std::string& fields : statusFields) script.push_back(CSimLumoraCard::Status(fields));
  return script;
}

class LumoraTest : public programmertest::ProgrammerFixture {
 protected:
  void SetUp() override {
    ProgrammerFixture::SetUp();
    // The card is shared with the unit, which plays it as the Lumora module; "Q86" here is the
    // model the upgrade answers with, seen as "Main.Model=Q86".
    unit.AddModule(CSimModule::kLumora, card);
    setup.m_unit.m_model = "Q86";
  }

  // A fresh CLumoraUpgrade is built on every call, while setup, transfer and view are shared, so
  // the view's records pile up across runs unless a test clears them.
  bool Run() { return CLumoraUpgrade(setup, *transfer, view).Run(); }

  // The status lines and the handshake's result logged from line from on.
  std::vector<wxString> StatusLog(size_t from = 0) const {
    // A log line counts as a status line if it ends with a period, starts with "Error " (a code
    // outside the message table), is the completion line, or is the handshake's "download boot
    // loader" result; from lets a looped case see only its own run.
    std::vector<wxString> lines;
    for (size_t i = from; i < log.Lines().size(); ++i) {
      const wxString& line = log.Lines()[i];
      if (line.EndsWith(".") || line.StartsWith("Error ") || line == kCompleted ||
          line.StartsWith("download boot loader")) {
        lines.push_back(line);
      }
    }
    return lines;
  }

  // Each run must wait until the unit is back on its text piece, or the next run would meet a card
  // still busy with the last script.
  bool CardBackToText() {
    return testsupport::WaitFor([&] { return unit.ActivePiece() == CSimPiece::kTextPiece; },
                                testsupport::kWaitLimit);
  }

  std::shared_ptr<CSimLumoraCard> card = std::make_shared<CSimLumoraCard>("Q86");
  RecordingView view;
};

TEST_F(LumoraTest, CardUpgradesFromItsUsbStick) {
  card->SetScript(CSimLumoraCard::UsbFound(3));
  ASSERT_TRUE(Run()) << card->Failure();
  EXPECT_EQ(setup.m_result[COMPONENT_LUMORA], kResultOk);
  // LinesFromLoader holds the answers in the order sent: one per question in the script.
  EXPECT_EQ(card->LinesFromLoader(), (std::vector<std::string>{"Main.Model=Q86", "Tag=3.6.2"}));
  EXPECT_TRUE(card->StartBytesSeen());
  EXPECT_EQ(StatusLog(),
            (std::vector<wxString>{kInitiating, "download boot loader OK", "USB Image found.",
                                   "Upgrade started.", kCompleted}));
  EXPECT_EQ(log.Lines().front(), "start Lumora upgrade");
  EXPECT_EQ(view.buttons, (std::vector<wxString>{"Start", "Cancel"}));
  ASSERT_GE(view.texts.size(), 2u);
  EXPECT_EQ(view.texts[0], kIntro);
  EXPECT_EQ(view.texts[1], kInitiating);
  // The panel text gathers the status messages line by line, then a blank line and the step line;
  // UsbFound(3) ends at "Step 3 of 3 (100%)".
  EXPECT_EQ(view.texts.back(),
            kInitiating + "\nUSB Image found.\nUpgrade started.\n\nStep 3 of 3 (100%)");
  EXPECT_EQ(view.gauge.front(), 0);
  EXPECT_EQ(view.gauge.back(), 100);
  // Answers go out framed by carriage returns, the start bytes right after the ready line.
  const std::string received = unit.Transcript().ReceivedBytes();
  // The length 18 has to be given because the literal begins with a NUL byte, at which a plain
  // C-string constructor would stop.
  EXPECT_NE(received.find(std::string("\x00\x03\rMain.Model=Q86\r", 18)), std::string::npos);
  EXPECT_NE(received.find("\rTag=3.6.2\r"), std::string::npos);
  ASSERT_TRUE(CardBackToText());
}

TEST_F(LumoraTest, EachStatusPathEndsAsTheCardReports) {
  struct Case {
    std::string name;
    CSimLumoraCard::Script script;
    bool ok;
    std::vector<wxString> logged;  // status lines after "Initiating ..." and the handshake
    wxString lastText;             // the end of the panel's last text
  };
  std::vector<Case> cases = {
      {"USB missing, Internet fallback",
       CSimLumoraCard::UsbMissingThenInternet(2),
       true,
       {"USB Image not found.", "Attempting to connect to Internet.", "Upgrade started.",
        kCompleted},
       "Internet.\nUpgrade started.\n\nStep 2 of 2 (100%)"},
      {"server error",
       CSimLumoraCard::ServerError(3),
       false,
       {"USB Image not found.", "Attempting to connect to Internet.",
        "Error connecting to upgrade server."},
       "Internet.\nError connecting to upgrade server."},
      // Codes outside the table are shown by number, after a blank line as well.
      {"install error 12",
       Script({"S2,1,5,0,12"}),
       false,
       {"Error 12"},
       kInitiating + "\n\nError 12"},
      // Progress of step 3 of 5 at 40 %, then the last step complete.
      {"progress",
       Script({"S2,3,5,40,0", "S2,5,5,100,0"}),
       true,
       {kCompleted},
       kInitiating + "\n\nStep 5 of 5 (100%)"},
      // A card that reports "USB Image not found." and "Attempting ..." more than once is
      // followed each time; other card lines, other case and garbage are ignored.
      {"ignored lines",
       {Ask(Kind::kAskModel), Raw("Lumora.Status=s2,1,1,100,0"), Raw("lumora.status=S2,1,1,100,0"),
        Raw("Lumora.Status=S3,1,1,100,0"), Raw("\x01\xff"), CSimLumoraCard::Status("S1,0,0,0,8"),
        CSimLumoraCard::Status("S1,0,0,0,8"), CSimLumoraCard::Status("S2,2,2,100,0")},
       true,
       {"USB Image not found.", "Attempting to connect to Internet.", "USB Image not found.",
        "Attempting to connect to Internet.", kCompleted},
       "Internet.\n\nStep 2 of 2 (100%)"},
      // Empty or non-numeric fields make no status (read as 0, the first would be the last
      // step done), and a step count of 0 completes nothing; "S2,1,1,..." stays the start.
      {"fields that are no numbers",
       {Raw("Lumora.Status=S2,,,100,"), Raw("Lumora.Status=S2,2,2,100,x"),
        Raw("Lumora.Status=S2,2,2,100,0x"), Raw("Lumora.Status=S2,2,2,1O0,0"),
        Raw("Lumora.Status=S1,,,,8"), CSimLumoraCard::Status("S2,0,0,100,0"),
        CSimLumoraCard::Status("S2,1,1,100,0"), Raw("Lumora.Status=S2,2,2,100,0,7")},
       true,
       {"Upgrade started.", kCompleted},
       kInitiating + "\nUpgrade started.\n\nStep 2 of 2 (100%)"},
  };
  // Install errors by code, after a blank line.
  const wxString installErrors[] = {
      "Server download error.",
      "Error downloading upgrade information.",
      "Error processing upgrade information.",
      "An error occurred while updating the u-boot environment.",
      "An error occurred while updating the kernel.",
      "An error occurred while updating device firmware.",
      "An error occurred while updating the rootfs.",
      "USB image not found.",
  };
  // Codes 1 to 8 map in order onto installErrors, so code 3 expects installErrors[2], "Error
  // processing upgrade information.".
  for (int code = 1; code <= 8; ++code) {
    const wxString& message = installErrors[code - 1];
    cases.push_back({"install error " + std::to_string(code),
                     CSimLumoraCard::InstallError(code),
                     false,
                     {"USB Image found.", "Upgrade started.", message},
                     "Upgrade started.\n\n" + message});
  }
  // The log is not cleared between cases, so logFrom marks where this case's lines begin, while
  // texts and the result are reset.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    card->SetScript(c.script);
    const size_t logFrom = log.Lines().size();
    view.texts.clear();
    // Clearing the result keeps a previous case's "Program OK" or "Error" from satisfying this
    // case's check.
    setup.m_result[COMPONENT_LUMORA].clear();
    EXPECT_EQ(Run(), c.ok) << card->Failure();
    EXPECT_EQ(setup.m_result[COMPONENT_LUMORA], c.ok ? kResultOk : kResultError);
    std::vector<wxString> expected = {kInitiating, "download boot loader OK"};
    expected.insert(expected.end(), c.logged.begin(), c.logged.end());
    EXPECT_EQ(StatusLog(logFrom), expected);
    ASSERT_FALSE(view.texts.empty());
    EXPECT_TRUE(view.texts.back().EndsWith(c.lastText)) << view.texts.back();
    // An empty Failure() means the simulated card saw nothing from the upgrade that it did not
    // expect.
    EXPECT_EQ(card->Failure(), "");
    ASSERT_TRUE(CardBackToText());
  }
}

// Worked values: 40 shows and sets 40; 250 shows as 250% while the gauge stays at 100; a 20-digit
// percent shows as 2147483647%; 20-digit step counts show as 2147483647 but do not complete the
// run; leading zeros in "0005,00005,0100" read as 5, 5 and 100 and finish it.
TEST_F(LumoraTest, ProgressShowsStepAndPercentWithTheGaugeKeptInRange) {
  card->SetScript(
      Script({"S2,3,5,40,0", "S2,3,5,250,0", "S2,4,5,99999999999999999999,0",
              "S2,99999999999999999999,99999999999999999999,100,0", "S2,0005,00005,0100,0"}));
  ASSERT_TRUE(Run()) << card->Failure();
  ASSERT_GE(view.texts.size(), 5u);
  const std::vector<wxString> last(view.texts.end() - 5, view.texts.end());
  EXPECT_EQ(last, (std::vector<wxString>{kInitiating + "\n\nStep 3 of 5 (40%)",
                                         kInitiating + "\n\nStep 3 of 5 (250%)",
                                         kInitiating + "\n\nStep 4 of 5 (2147483647%)",
                                         // Step counts too long to read never make the last step.
                                         kInitiating + "\n\nStep 2147483647 of 2147483647 (100%)",
                                         kInitiating + "\n\nStep 5 of 5 (100%)"}));
  // Six values: the opening 0, then one per status line, with 250 and the overflowing percent held
  // at 100.
  EXPECT_EQ(view.gauge, (std::vector<int>{0, 40, 100, 100, 100, 100}));
  // Empty text reads as 0, the largest int less one reads as itself, and 2147483648, one past the
  // int range, gives kOutOfRange.
  EXPECT_EQ(CLumoraUpgrade::StatusNumber(""), 0);
  EXPECT_EQ(CLumoraUpgrade::StatusNumber("2147483646"), 2147483646);
  EXPECT_EQ(CLumoraUpgrade::StatusNumber("2147483648"), CLumoraUpgrade::kOutOfRange);
}

// Each "Main.Model?" is answered; lines that only look like it (other case, a trailing space)
// are not.
TEST_F(LumoraTest, EveryModelQuestionIsAnswered) {
  // Expected answers: two for the first model questions, none for "main.model?" or "Main.Model? ",
  // none for the malformed status, one tag, one more model, so three model answers around one tag.
  card->SetScript({Ask(Kind::kAskModel), Ask(Kind::kAskModel), Raw("main.model?"),
                   Raw("Main.Model? "), Raw("Lumora.Status=s2,-1"), Ask(Kind::kAskTag),
                   Ask(Kind::kAskModel), CSimLumoraCard::Status("S2,1,1,0,0"),
                   CSimLumoraCard::Status("S2,2,2,100,0")});
  ASSERT_TRUE(Run()) << card->Failure();
  EXPECT_EQ(card->LinesFromLoader(), (std::vector<std::string>{"Main.Model=Q86", "Main.Model=Q86",
                                                               "Tag=3.6.2", "Main.Model=Q86"}));
}

// Both faults stop the run at the loader handshake: the result is Error, the log ends with
// "download boot loader error", and the card never receives its start bytes.
TEST_F(LumoraTest, HandshakeFailuresEndTheAttemptBeforeTheCardIsStarted) {
  for (const CSimLoadFault fault : {CSimLoadFault::kNoUpgradeOk, CSimLoadFault::kNoReadyLine}) {
    SCOPED_TRACE(static_cast<int>(fault));
    unit.Modules().SetFault(fault);
    const size_t logFrom = log.Lines().size();
    EXPECT_FALSE(Run());
    EXPECT_EQ(setup.m_result[COMPONENT_LUMORA], kResultError);
    EXPECT_EQ(StatusLog(logFrom),
              (std::vector<wxString>{kInitiating, "download boot loader error"}));
    EXPECT_FALSE(card->StartBytesSeen());
    ASSERT_TRUE(CardBackToText());
  }
}

// Start is never armed as pressed, so Run waits on a worker thread; the byte count is read after
// five polls and before the press, so it shows only what went out during the wait.
TEST_F(LumoraTest, NothingIsSentBeforeStartIsPressed) {
  view.autoStart = false;
  bool ok = false;
  std::thread worker([&] { ok = Run(); });
  const bool polled = testsupport::WaitFor([&] { return view.polls >= 5; });
  const size_t received = unit.Transcript().ReceivedByteCount();
  view.pressed = true;
  worker.join();
  ASSERT_TRUE(polled);
  EXPECT_EQ(received, 0u);
  EXPECT_TRUE(ok) << card->Failure();
}

// Each pass gives a 20-step card and ends the attempt when "Step 2 of" is shown, either by
// flagging the wizard as closing or by pressing Cancel.
TEST_F(LumoraTest, CancelOrClosingDuringTheCardsWorkEndsTheAttempt) {
  for (const bool closeWizard : {false, true}) {
    SCOPED_TRACE(closeWizard ? "wizard closing" : "Cancel");
    card->SetScript(CSimLumoraCard::UsbFound(20));
    // closing is reset because the wizard-closing pass leaves it set.
    host.closing = false;
    setup.StartRun();
    CUpgradeSetup::Clock::time_point midway;
    view.onText = [&](const wxString& text) {
      if (!text.Contains("Step 2 of")) return;
      // midway is taken at the moment the attempt is ended, so the timing checks below can place
      // the start before it and the finish after it.
      midway = CUpgradeSetup::Clock::now();
      if (closeWizard) {
        host.closing = true;
      } else {
        view.pressed = true;
      }
    };
    EXPECT_FALSE(Run());
    EXPECT_EQ(setup.m_result[COMPONENT_LUMORA], kResultError);
    // The card's time runs to the end of the attempt, not to the "Error" set at its start.
    const CUpgradeSetup::ComponentTiming& timing = setup.m_timing[COMPONENT_LUMORA];
    EXPECT_TRUE(timing.hasStarted && timing.hasFinished);
    EXPECT_LT(timing.started, midway);
    EXPECT_GE(timing.finished, midway);
    // The dialogue left at once, long before the card would have finished.
    EXPECT_EQ(card->GetState(), CSimModulePiece::State::kRunning);
    EXPECT_TRUE(view.texts.back().EndsWith("Step 2 of 20 (0%)"));
    ASSERT_TRUE(CardBackToText());
    // Purging the port drops bytes still pending from the busy card, so the next pass starts on an
    // empty line.
    Port().Purge();
  }
}

// The adapter is unplugged at step 2; Run must return on its own, and only then is pressed set, so
// that a Run still waiting could also end and join would not hang.
TEST_F(LumoraTest, APulledAdapterEndsTheWaitForTheCard) {
  card->SetScript(CSimLumoraCard::UsbFound(20));
  view.onText = [&](const wxString& text) {
    if (text.Contains("Step 2 of")) unit.Unplug();
  };
  // A dialogue that kept polling the vanished port would spin until Cancel.
  std::atomic<bool> done{false};
  bool ok = true;
  std::thread worker([&] {
    ok = Run();
    done = true;
  });
  EXPECT_TRUE(testsupport::WaitFor([&] { return done.load(); }));
  view.pressed = true;
  worker.join();
  EXPECT_FALSE(ok);
  EXPECT_TRUE(Port().LostDevice());
  EXPECT_EQ(setup.m_result[COMPONENT_LUMORA], kResultError);
}

// Cancel at step 1 fails the attempt, and RunWithRetry asks once whether to retry; wxNO skips the
// step, which logs "skip step selected" and still moves on with Next.
TEST_F(LumoraTest, CancelLeadsToTheRetryQuestion) {
  card->SetScript(CSimLumoraCard::UsbFound(20));
  view.onText = [&](const wxString& text) {
    if (text.Contains("Step 1 of")) view.pressed = true;
  };
  host.answers = {wxNO};
  EXPECT_EQ(transfer->RunWithRetry("Lumora/OSD", [&] { return Run(); }), ProgrammerOutcome::Next);
  ASSERT_EQ(host.questions.size(), 1u);
  EXPECT_NE(host.questions[0].message.Find("loading the Lumora/OSD firmware"), wxNOT_FOUND);
  EXPECT_TRUE(log.Contains("skip step selected"));
  EXPECT_EQ(setup.m_result[COMPONENT_LUMORA], kResultError);
}

// Start is never pressed, so Run can end only through the host, which is given three pauses;
// nothing reaches the unit and the result is Error.
TEST_F(LumoraTest, ClosingWizardEndsTheWaitForStart) {
  view.autoStart = false;
  host.pausesLeft = 3;
  EXPECT_FALSE(Run());
  EXPECT_EQ(unit.Transcript().ReceivedByteCount(), 0u);
  EXPECT_EQ(setup.m_result[COMPONENT_LUMORA], kResultError);
}

// The tag is the same "3.6.2" the card receives as "Tag=3.6.2" in CardUpgradesFromItsUsbStick.
TEST(LumoraTag, IsTheCataloguesVersionWithoutItsV) { EXPECT_EQ(CLumoraUpgrade::Tag(), "3.6.2"); }

}  // namespace
