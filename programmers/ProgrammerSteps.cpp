// The wizard's module programmer steps in their order (the Lumora step, with a panel of its
// own, is apart): when each one runs, what its panel and retry question call it, and which
// window-free programmer its worker runs. The dialog creates them by class name, so nothing
// else needs their declarations.
#include <wx/intl.h>

#include <initializer_list>

#include "planning/UpgradeSetup.h"
#include "programmers/Dq34Programmer.h"
#include "programmers/DspProgrammer.h"
#include "programmers/LcdProgrammer.h"
#include "programmers/Lw82Programmer.h"
#include "programmers/Lw82rProgrammer.h"
#include "programmers/MainProgrammer.h"
#include "programmers/ProgrammerStep.h"
#include "programmers/Vxp1Programmer.h"
#include "programmers/Vxp2Programmer.h"
#include "programmers/Zp61Programmer.h"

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

}  // namespace

// The main microcontroller's firmware, by the unit's firmware or through its serial boot
// loader, with the user settings saved before and restored after.
class CUpgradeMCUStep : public CProgrammerStep {
  wxDECLARE_DYNAMIC_CLASS(CUpgradeMCUStep);

 public:
  CUpgradeMCUStep()
      : CProgrammerStep(wxTRANSLATE("Loading Main Firmware..."), wxTRANSLATE("Main")) {}
  // Also for a hardware change that needs the main firmware again, and for a unit found
  // without working main firmware.
  bool IsEnabled() override {
    return m_setup->m_load[COMPONENT_MAIN] || m_setup->m_redetect ||
           m_setup->m_detectMode != DETECT_NORMAL;
  }
  // Worker thread: the step's own sequence; it asks for a power cycle instead of the
  // common retry question.
  void* Entry() override {
    if (!BeginWork()) {
      RequestStep(STEP_NEXT);
      return nullptr;
    }
    CMainProgrammer programmer(*m_setup, Transfer());
    const int target = programmer.Run();
    if (target != CModuleTransfer::kStopped) RequestStep(target);
    return nullptr;
  }
};
wxIMPLEMENT_DYNAMIC_CLASS(CUpgradeMCUStep, CUpgradeStep);

// The Q86 front-panel display controller.
class CUpgradeLCDQ86Step : public CProgrammerStep {
  wxDECLARE_DYNAMIC_CLASS(CUpgradeLCDQ86Step);

 public:
  CUpgradeLCDQ86Step()
      : CProgrammerStep(wxTRANSLATE("Loading LCD Firmware..."), wxTRANSLATE("LCD")) {}
  bool IsEnabled() override { return m_setup->m_load[COMPONENT_LCD]; }
  bool RunUpgrade() override { return CLcdProgrammer(*m_setup, Transfer()).Run(); }
};
wxIMPLEMENT_DYNAMIC_CLASS(CUpgradeLCDQ86Step, CUpgradeStep);

// The built-in DSP board's master and slave images.
class CUpgradeDSPStep : public CProgrammerStep {
  wxDECLARE_DYNAMIC_CLASS(CUpgradeDSPStep);

 public:
  CUpgradeDSPStep() : CProgrammerStep(wxTRANSLATE("Loading DSP Firmware..."), wxTRANSLATE("DSP")) {}
  bool IsEnabled() override { return DspIsBuiltIn(*m_setup) && m_setup->m_load[COMPONENT_DSP]; }
  bool RunUpgrade() override { return CDspProgrammer(*m_setup, Transfer()).Run(); }
};
wxIMPLEMENT_DYNAMIC_CLASS(CUpgradeDSPStep, CUpgradeStep);

// The DQ86 DSP module's image.
class CUpgradeDQ34Step : public CProgrammerStep {
  wxDECLARE_DYNAMIC_CLASS(CUpgradeDQ34Step);

 public:
  CUpgradeDQ34Step()
      : CProgrammerStep(wxTRANSLATE("Loading DSP Firmware..."), wxTRANSLATE("DSP")) {}
  bool IsEnabled() override { return !DspIsBuiltIn(*m_setup) && m_setup->m_load[COMPONENT_DSP]; }
  bool RunUpgrade() override { return CDq34Programmer(*m_setup, Transfer()).Run(); }
};
wxIMPLEMENT_DYNAMIC_CLASS(CUpgradeDQ34Step, CUpgradeStep);

// The LW82 video board of the ZP21 video module.
class CUpgradeLW82Step : public CProgrammerStep {
  wxDECLARE_DYNAMIC_CLASS(CUpgradeLW82Step);

 public:
  CUpgradeLW82Step()
      : CProgrammerStep(wxTRANSLATE("Loading Video Firmware..."), wxTRANSLATE("Video")) {}
  bool IsEnabled() override {
    return VideoIsOneOf(*m_setup, {VIDEO_ZP21}) && m_setup->m_load[COMPONENT_VIDEO1];
  }
  bool RunUpgrade() override { return CLw82Programmer(*m_setup, Transfer()).Run(); }
};
wxIMPLEMENT_DYNAMIC_CLASS(CUpgradeLW82Step, CUpgradeStep);

// The LW82R video board of the ZP23 and HV9 video modules, sector by sector.
class CUpgradeLW82RStep : public CProgrammerStep {
  wxDECLARE_DYNAMIC_CLASS(CUpgradeLW82RStep);

 public:
  CUpgradeLW82RStep()
      : CProgrammerStep(wxTRANSLATE("Loading Video Firmware..."), wxTRANSLATE("Video")) {}
  bool IsEnabled() override {
    return VideoIsOneOf(*m_setup, {VIDEO_ZP23, VIDEO_HV9}) && m_setup->m_load[COMPONENT_VIDEO1];
  }
  bool RunUpgrade() override { return CLw82rProgrammer(*m_setup, Transfer()).Run(); }
};
wxIMPLEMENT_DYNAMIC_CLASS(CUpgradeLW82RStep, CUpgradeStep);

// The three sections of a ZP25, ZP25e, ZP61 or ZP63 video module.
class CUpgradeZP61Step : public CProgrammerStep {
  wxDECLARE_DYNAMIC_CLASS(CUpgradeZP61Step);

 public:
  CUpgradeZP61Step()
      : CProgrammerStep(wxTRANSLATE("Loading Video Firmware..."), wxTRANSLATE("Video")) {}
  bool IsEnabled() override {
    return VideoIsOneOf(*m_setup, {VIDEO_ZP25, VIDEO_ZP25E, VIDEO_ZP61, VIDEO_ZP63}) &&
           m_setup->m_load[COMPONENT_VIDEO1];
  }
  bool RunUpgrade() override { return CZp61Programmer(*m_setup, Transfer()).Run(); }
};
wxIMPLEMENT_DYNAMIC_CLASS(CUpgradeZP61Step, CUpgradeStep);

// The ZP41 video module's microcontroller.
class CUpgradeVXP1Step : public CProgrammerStep {
  wxDECLARE_DYNAMIC_CLASS(CUpgradeVXP1Step);

 public:
  CUpgradeVXP1Step()
      : CProgrammerStep(wxTRANSLATE("Loading Video MCU Firmware..."), wxTRANSLATE("Video MCU")) {}
  bool IsEnabled() override {
    return VideoIsOneOf(*m_setup, {VIDEO_ZP41}) && m_setup->m_load[COMPONENT_VIDEO1];
  }
  bool RunUpgrade() override { return CVxp1Programmer(*m_setup, Transfer()).Run(); }
};
wxIMPLEMENT_DYNAMIC_CLASS(CUpgradeVXP1Step, CUpgradeStep);

// The ZP41 video module's VXP serial and parallel flashes.
class CUpgradeVXP2Step : public CProgrammerStep {
  wxDECLARE_DYNAMIC_CLASS(CUpgradeVXP2Step);

 public:
  CUpgradeVXP2Step()
      : CProgrammerStep(wxTRANSLATE("Loading Video VXP Firmware..."), wxTRANSLATE("Video VXP")) {}
  bool IsEnabled() override {
    return VideoIsOneOf(*m_setup, {VIDEO_ZP41}) && m_setup->m_load[COMPONENT_VIDEO2];
  }
  bool RunUpgrade() override { return CVxp2Programmer(*m_setup, Transfer()).Run(); }
};
wxIMPLEMENT_DYNAMIC_CLASS(CUpgradeVXP2Step, CUpgradeStep);
