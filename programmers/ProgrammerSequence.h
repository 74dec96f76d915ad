// The module programmers in the order they run, without any window: per programmer its
// component, the names the user sees, when it runs and how one attempt goes. The wizard's
// programmer steps and the console loader both run from this table.
#pragma once

#include "catalogue/BuildInfo.h"
#include "run/RunOutcome.h"

class CUpgradeSetup;
class CModuleTransfer;
class CLumoraView;

struct ProgrammerEntry {
  ComponentKind component;  // whose load flag and result it uses
  const char* loadingText;  // untranslated: the status line while it works
  const char* moduleName;   // untranslated: the module the retry question names
  bool (*isEnabled)(const CUpgradeSetup& setup);
  // One attempt inside the common retry loop. Null for the main firmware, whose own sequence
  // (settings, power-cycle retries, the step after it) is CMainProgrammer::Run. view is the
  // Lumora card's start and cancel button; the others take null.
  bool (*runUpgrade)(CUpgradeSetup& setup, CModuleTransfer& transfer, CLumoraView* view);
};

// Indexes of the table, in the order the programmers run.
enum ProgrammerId {
  PROGRAMMER_MAIN,
  PROGRAMMER_LCD,
  PROGRAMMER_DSP,
  PROGRAMMER_DQ34,
  PROGRAMMER_LW82,
  PROGRAMMER_LW82R,
  PROGRAMMER_ZP61,
  PROGRAMMER_LUMORA,
  PROGRAMMER_VXP1,
  PROGRAMMER_VXP2,
  PROGRAMMER_COUNT
};

extern const ProgrammerEntry kProgrammers[PROGRAMMER_COUNT];

// Runs the programmer, retries included, on the transfer's port and host. A stop leaves the
// component recorded as stopped unless it was loaded.
ProgrammerOutcome RunProgrammer(const ProgrammerEntry& entry, CUpgradeSetup& setup,
                                CModuleTransfer& transfer, CLumoraView* view);

// The walk of the enabled programmers, the same for every face: what the run does after
// programmer `done` ended with outcome.
// recoveredGoesOn: a unit whose main firmware was just brought back from its boot loader or
// recovery firmware (not from a file) is read again and the run goes on as in normal
// operation (the console loader); otherwise the recovery ends the run (the wizard, which
// asks for a restart).
NextStep AfterProgrammer(const CUpgradeSetup& setup, int done, ProgrammerOutcome outcome,
                         bool recoveredGoesOn);
// The first programmer the plan enables after `after` (-1: from the first), or
// PROGRAMMER_COUNT when none is left.
int NextEnabledProgrammer(const CUpgradeSetup& setup, int after);
