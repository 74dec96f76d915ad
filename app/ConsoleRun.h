// One run of the console loader over a parsed command line: detection, the plan, the offer of
// settings left by an interrupted run, the programmers in the wizard's order, the summary and
// the exit status.
#pragma once

#include <wx/string.h>

#include <optional>

#include "app/ConsoleHost.h"
#include "app/ConsoleOptions.h"
#include "catalogue/BuildInfo.h"
#include "programmers/ProgrammerSequence.h"
#include "run/RunOutcome.h"

class CUpgradeSetup;

// Exit statuses, one for each way a run can end (RunOutcome); --help lists them.
constexpr int kExitOk = 0;
constexpr int kExitModuleFailed = 1;
constexpr int kExitNoUnit = 2;
constexpr int kExitBadInput = 3;
constexpr int kExitCancelled = 4;

class CConsoleRun {
 public:
  CConsoleRun(CUpgradeSetup& setup, const ConsoleOptions& options, CConsoleHost& host);

  // The whole run after the command line; returns the exit status.
  int Run();

 private:
  // A unit in its boot loader or recovery firmware: the model to recover it as, from
  // "-model" or what the recovery firmware reports, and the hardware whose configuration
  // word goes into its main firmware: from "-config" or "-hardware", what the recovery
  // firmware reports, or the run history's record of the run that left it so. False (bad
  // input) when one of them is missing; the terminal then says what to give.
  bool ChooseRecoveryHardware();
  // The hardware of "-config" and "-hardware" into the selected build; false with problem.
  bool HardwareFromOptions(wxString& problem);
  // The unit's main firmware is not whole (cut in this run, or found so and not recovered):
  // what that means and how to recover it, for the terminal.
  wxString MainIncompleteAdvice() const;
  // The settings backup this run kept, for the terminal; empty when none is kept.
  wxString BackupNote() const;
  // The load flags from the offer or "-load"; false when "-load" names a module the unit
  // does not have.
  bool ChooseComponents();
  void PrintPlan();
  // The programmers from the first one on, then the summary; returns the exit status.
  int RunProgrammers();
  // After a main firmware load that changed the unit's build, or brought back a unit found
  // without working main firmware: says why, detects it again and chooses the remaining
  // components. Returns -1 to go on, or the exit status.
  int Redetect(const wxString& why);
  // The results in the log and on the terminal, and the run's record; the exit status. The
  // outcome is the results' own unless endedAs says how a run that loaded before ended.
  int Summarize(std::optional<RunOutcome> endedAs = std::nullopt);
  // Ctrl-C: what state the unit is in and how to go on, and the run's record.
  int Interrupted();
  // A run that ends without its summary, once the terminal has said why: its record; the exit
  // status.
  int End(RunOutcome outcome);
  // The "-report" file and the history line. A file that cannot be written is said on the
  // terminal; the run's outcome stays what it is.
  void WriteRecord(RunOutcome outcome);

  CUpgradeSetup& m_setup;
  const ConsoleOptions& m_options;
  CConsoleHost& m_host;
  wxString m_why[COMPONENT_COUNT];  // per component: why it is loaded or not, for the plan
  int m_current = -1;               // the programmer running, for the Ctrl-C report
  bool m_mainSent = false;          // blocks of the main firmware went out in this run
};
