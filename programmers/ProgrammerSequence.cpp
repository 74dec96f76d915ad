// The programmer table: the rules that enable each programmer and the routine it runs.
#include "programmers/ProgrammerSequence.h"

#include <wx/intl.h>

#include <initializer_list>

#include "planning/UpgradeSetup.h"
#include "programmers/Dq34Programmer.h"
#include "programmers/DspProgrammer.h"
#include "programmers/LcdProgrammer.h"
#include "programmers/LumoraUpgrade.h"
#include "programmers/Lw82Programmer.h"
#include "programmers/Lw82rProgrammer.h"
#include "programmers/MainProgrammer.h"
#include "programmers/Vxp1Programmer.h"
#include "programmers/Vxp2Programmer.h"
#include "programmers/Zp61Programmer.h"
#include "run/Failure.h"

namespace {

bool VideoIsOneOf(const CUpgradeSetup& setup, std::initializer_list<int> videos) {
  for (const int video : videos) {
    if (setup.m_selected.m_choice[CHOICE_VIDEO] == video) return true;
  }
  return false;
}

bool DspIsBuiltIn(const CUpgradeSetup& setup) {
  return setup.m_selected.m_choice[CHOICE_DSP] <= DSP_BUILT_IN;
}

template <typename Programmer>
bool RunOnce(CUpgradeSetup& setup, CModuleTransfer& transfer, CLumoraView*) {
  return Programmer(setup, transfer).Run();
}

bool RunLumora(CUpgradeSetup& setup, CModuleTransfer& transfer, CLumoraView* view) {
  return CLumoraUpgrade(setup, transfer, *view).Run();
}

}  // namespace

const ProgrammerEntry kProgrammers[PROGRAMMER_COUNT] = {
    // Also for a hardware change that needs the main firmware again, and for a unit found
    // without working main firmware.
    {COMPONENT_MAIN, wxTRANSLATE("Loading Main Firmware..."), wxTRANSLATE("Main"),
     [](const CUpgradeSetup& s) {
       return s.m_load[COMPONENT_MAIN] || s.m_redetect || s.m_detectMode != DETECT_NORMAL;
     },
     nullptr},
    {COMPONENT_LCD, wxTRANSLATE("Loading LCD Firmware..."), wxTRANSLATE("LCD"),
     [](const CUpgradeSetup& s) { return s.m_load[COMPONENT_LCD]; }, RunOnce<CLcdProgrammer>},
    // The built-in DSP board's master and slave images.
    {COMPONENT_DSP, wxTRANSLATE("Loading DSP Firmware..."), wxTRANSLATE("DSP"),
     [](const CUpgradeSetup& s) { return DspIsBuiltIn(s) && s.m_load[COMPONENT_DSP]; },
     RunOnce<CDspProgrammer>},
    // The DQ86 DSP module's image.
    {COMPONENT_DSP, wxTRANSLATE("Loading DSP Firmware..."), wxTRANSLATE("DSP"),
     [](const CUpgradeSetup& s) { return !DspIsBuiltIn(s) && s.m_load[COMPONENT_DSP]; },
     RunOnce<CDq34Programmer>},
    // The LW82 video board of the ZP21 video module.
    {COMPONENT_VIDEO1, wxTRANSLATE("Loading Video Firmware..."), wxTRANSLATE("Video"),
     [](const CUpgradeSetup& s) {
       return VideoIsOneOf(s, {VIDEO_ZP21}) && s.m_load[COMPONENT_VIDEO1];
     },
     RunOnce<CLw82Programmer>},
    // The LW82R video board of the ZP23 and HV9 video modules, sector by sector.
    {COMPONENT_VIDEO1, wxTRANSLATE("Loading Video Firmware..."), wxTRANSLATE("Video"),
     [](const CUpgradeSetup& s) {
       return VideoIsOneOf(s, {VIDEO_ZP23, VIDEO_HV9}) && s.m_load[COMPONENT_VIDEO1];
     },
     RunOnce<CLw82rProgrammer>},
    // The three sections of a ZP25, ZP25e, ZP61 or ZP63 video module.
    {COMPONENT_VIDEO1, wxTRANSLATE("Loading Video Firmware..."), wxTRANSLATE("Video"),
     [](const CUpgradeSetup& s) {
       return VideoIsOneOf(s, {VIDEO_ZP25, VIDEO_ZP25E, VIDEO_ZP61, VIDEO_ZP63}) &&
              s.m_load[COMPONENT_VIDEO1];
     },
     RunOnce<CZp61Programmer>},
    // The card fetches its release itself; the user starts it.
    {COMPONENT_LUMORA, "", wxTRANSLATE("Lumora/OSD"),
     [](const CUpgradeSetup& s) { return s.m_load[COMPONENT_LUMORA]; }, RunLumora},
    // The ZP41 video module's microcontroller.
    {COMPONENT_VIDEO1, wxTRANSLATE("Loading Video MCU Firmware..."), wxTRANSLATE("Video MCU"),
     [](const CUpgradeSetup& s) {
       return VideoIsOneOf(s, {VIDEO_ZP41}) && s.m_load[COMPONENT_VIDEO1];
     },
     RunOnce<CVxp1Programmer>},
    // The ZP41 video module's VXP serial and parallel flashes.
    {COMPONENT_VIDEO2, wxTRANSLATE("Loading Video VXP Firmware..."), wxTRANSLATE("Video VXP"),
     [](const CUpgradeSetup& s) {
       return VideoIsOneOf(s, {VIDEO_ZP41}) && s.m_load[COMPONENT_VIDEO2];
     },
     RunOnce<CVxp2Programmer>},
};

ProgrammerOutcome RunProgrammer(const ProgrammerEntry& entry, CUpgradeSetup& setup,
                                CModuleTransfer& transfer, CLumoraView* view) {
  const ProgrammerOutcome outcome =
      entry.runUpgrade == nullptr ? CMainProgrammer(setup, transfer).Run()
                                  : transfer.RunWithRetry(wxGetTranslation(entry.moduleName), [&] {
                                      return entry.runUpgrade(setup, transfer, view);
                                    });
  // A retry may have found the adapter under another name.
  setup.m_portName = transfer.Port().GetPortName();
  // The run's stop ends a load that is not done, also one the user was asked to retry.
  if (outcome == ProgrammerOutcome::Stopped && setup.m_result[entry.component] != kResultOk) {
    setup.SetResult(entry.component, FailureResult(Failure::Stopped));
  }
  return outcome;
}

int NextEnabledProgrammer(const CUpgradeSetup& setup, int after) {
  int id = after + 1;
  while (id < PROGRAMMER_COUNT && !kProgrammers[id].isEnabled(setup)) ++id;
  return id;
}

NextStep AfterProgrammer(const CUpgradeSetup& setup, int done, ProgrammerOutcome outcome,
                         bool recoveredGoesOn) {
  switch (outcome) {
    case ProgrammerOutcome::Stopped:
      return {RunStep::Stopped, -1};
    case ProgrammerOutcome::GiveUp:
      return {RunStep::Summary, -1};
    case ProgrammerOutcome::Redetect:
      return {RunStep::Detect, -1};
    case ProgrammerOutcome::Next:
      break;
  }
  // Only the main firmware can go into a unit without working main firmware; once it is
  // back, the unit is another one to the run.
  if (kProgrammers[done].component == COMPONENT_MAIN && setup.m_detectMode != DETECT_NORMAL) {
    const bool goOn = recoveredGoesOn && setup.m_mainProgrammed && !setup.m_fromFile;
    return {goOn ? RunStep::Detect : RunStep::Summary, -1};
  }
  const int next = NextEnabledProgrammer(setup, done);
  if (next == PROGRAMMER_COUNT) return {RunStep::Summary, -1};
  return {RunStep::Programmer, next};
}
