// The Lumora card upgrade, without any window. The card fetches its release itself (USB
// stick or upgrade server); the loader starts it through the unit once the user pressed
// Start, answers the card's model and tag questions, shows its status lines and progress,
// and records the result. Cancel ends an attempt. The Lumora step runs it on its worker.
#pragma once

#include <wx/string.h>

#include <cstdint>

#include "programmers/LumoraView.h"
#include "programmers/ModuleTransfer.h"

class CUpgradeSetup;

// The numbers of one status line: the card's state, then step of steps and the step's
// percentage while installing, and an error code (0 = none).
struct LumoraStatus {
  int state, step, steps, percent, code;
};

class CLumoraUpgrade {
 public:
  static constexpr int kButtonPollMs = 100;
  // The card starts up after its loader has reported ready.
  static constexpr int kCardStartMs = 5000;
  static constexpr uint8_t kStartBytes[] = {0x00, 0x03};
  // Each read for a line from the card; Cancel is noticed between reads.
  static constexpr int kLineReadMs = 100;
  // What the unit's firmware answers to the card's questions: compared whole, with case.
  static constexpr const wxChar* kModelQuestion = wxT("Main.Model?");
  static constexpr const wxChar* kTagQuestion = wxT("Lumora.Status=S2,-1");
  // State (1 or 2), then three numbers and the code; matched with case. A line with an empty
  // or non-numeric field is no status: read as 0, "S2,,,100," would be the last step done.
  // Further fields after the code are left to the card.
  static constexpr const wxChar* kStatusPattern =
      wxT("^Lumora.Status=S([12]),([0-9]+),([0-9]+),([0-9]+),([0-9]+)(,|$)");
  // Numbers too long for an int read as this; a step count this large is never complete.
  static constexpr int kOutOfRange = 0x7FFFFFFF;

  CLumoraUpgrade(CUpgradeSetup& setup, CModuleTransfer& transfer, CLumoraView& view);

  // One attempt, from the Start button to the card's success, its error report, Cancel or
  // the wizard's closing. Leaves "Program OK" or "Error" as the Lumora/OSD result.
  bool Run();

  // The release the loader asks the card for: the catalogue's version without its "v".
  static wxString Tag();
  // A status line's number from its decimal digits; too long as kOutOfRange.
  static int StatusNumber(const wxString& digits);

 private:
  // A status line is added to the history (or replaces it), optionally logged, and shown.
  void ShowStatus(const wxString& text, bool log, bool replace);
  // The history with a blank line and detail under it.
  void ShowProgress(const wxString& detail);
  // Run without its result: from the Start button to the card's last status line.
  bool Attempt();
  // Waits for the button; false when the wizard closes first.
  bool WaitForButton();
  // The card's lines until its result, an error, Cancel or the wizard's closing.
  bool FollowCard();
  // One status line; 1 = success, -1 = failure, 0 = go on.
  int OnStatus(const LumoraStatus& status);

  CUpgradeSetup& m_setup;
  CModuleTransfer& m_transfer;
  CComPort& m_port;
  CRunHost& m_host;
  CLumoraView& m_view;
  wxString m_history;  // the status lines shown so far
};
