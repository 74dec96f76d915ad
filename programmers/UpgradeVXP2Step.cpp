// The ZP41 VXP step over the window-free programmer.
#include "programmers/UpgradeVXP2Step.h"

#include <wx/intl.h>

#include "planning/UpgradeSetup.h"
#include "programmers/Vxp2Programmer.h"

wxIMPLEMENT_DYNAMIC_CLASS(CUpgradeVXP2Step, CUpgradeStep);

// This has the same video test as the Video MCU step but checks COMPONENT_VIDEO2. So with the ZP41
// chosen, either or both of the two steps run, each gated by its own tick.
bool CUpgradeVXP2Step::IsEnabled() {
  return m_setup->m_selected.m_choice[CHOICE_VIDEO] == VIDEO_ZP41 &&
         m_setup->m_load[COMPONENT_VIDEO2];
}

wxString CUpgradeVXP2Step::LoadingText() const {
  return wxGetTranslation("Loading Video VXP Firmware...");
}

wxString CUpgradeVXP2Step::ModuleName() const { return wxGetTranslation("Video VXP"); }

// Each call builds a fresh CVxp2Programmer. True only when the serial and the parallel flash were
// both programmed and each passed its CRC-32 check.
bool CUpgradeVXP2Step::RunUpgrade() {
  CVxp2Programmer programmer(*m_setup, Transfer());
  return programmer.Run();
}
