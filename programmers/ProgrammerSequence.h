// The module programmers in the order they run, without any window: per programmer its
// component, the names the user sees, when it runs and how one attempt goes. The wizard's
// programmer steps and the console loader both run from this table.
#pragma once

#include "catalogue/BuildInfo.h"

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

// Indexes of the table; programmer i is the wizard's step kFirstProgrammerStep + i.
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

// Runs the programmer, retries included, on the transfer's port and host. Returns the step
// to go on with: STEP_NEXT, kFinishedStep (the user gave up), kDetectStep (the main firmware
// changed the build: detect again), or CModuleTransfer::kStopped when the run is closing.
int RunProgrammer(const ProgrammerEntry& entry, CUpgradeSetup& setup, CModuleTransfer& transfer,
                  CLumoraView* view);
