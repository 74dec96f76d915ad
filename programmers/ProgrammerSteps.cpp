// The wizard's module programmer steps in their order (the Lumora step, with a panel of its
// own, is apart), each over its row of the programmer table. The dialog creates them by class
// name, so nothing else needs their declarations.
#include "planning/UpgradeSetup.h"
#include "programmers/ProgrammerStep.h"

#define LOADER_PROGRAMMER_STEP(Class, id) \
  class Class : public CProgrammerStep {  \
    wxDECLARE_DYNAMIC_CLASS(Class);       \
                                          \
   public:                                \
    Class() : CProgrammerStep(id) {}      \
  };                                      \
  wxIMPLEMENT_DYNAMIC_CLASS(Class, CUpgradeStep)

LOADER_PROGRAMMER_STEP(CUpgradeMCUStep, PROGRAMMER_MAIN);
LOADER_PROGRAMMER_STEP(CUpgradeLCDQ86Step, PROGRAMMER_LCD);
LOADER_PROGRAMMER_STEP(CUpgradeDSPStep, PROGRAMMER_DSP);
LOADER_PROGRAMMER_STEP(CUpgradeDQ34Step, PROGRAMMER_DQ34);
LOADER_PROGRAMMER_STEP(CUpgradeLW82Step, PROGRAMMER_LW82);
LOADER_PROGRAMMER_STEP(CUpgradeLW82RStep, PROGRAMMER_LW82R);
LOADER_PROGRAMMER_STEP(CUpgradeZP61Step, PROGRAMMER_ZP61);
LOADER_PROGRAMMER_STEP(CUpgradeVXP1Step, PROGRAMMER_VXP1);
LOADER_PROGRAMMER_STEP(CUpgradeVXP2Step, PROGRAMMER_VXP2);
