// The ZP41 video microcontroller step over the window-free programmer.
#include "programmers/UpgradeVXP1Step.h"

#include <wx/intl.h>

#include "planning/UpgradeSetup.h"
#include "programmers/Vxp1Programmer.h"

wxIMPLEMENT_DYNAMIC_CLASS(CUpgradeVXP1Step, CUpgradeStep);

// Both tests are needed. Video 1 ticked under another video choice belongs to the ZP61 step, which
// keys on the same COMPONENT_VIDEO1 for the ZP25/ZP61 family.
bool CUpgradeVXP1Step::IsEnabled() {
  return m_setup->m_selected.m_choice[CHOICE_VIDEO] == VIDEO_ZP41 &&
         m_setup->m_load[COMPONENT_VIDEO1];
}

wxString CUpgradeVXP1Step::LoadingText() const {
  return wxGetTranslation("Loading Video MCU Firmware...");
}

wxString CUpgradeVXP1Step::ModuleName() const { return wxGetTranslation("Video MCU"); }

// A new programmer is built on each call, over the setup and the step's transfer. Its result comes
// back unchanged: true only when the image was programmed and every block's sum matched.
bool CUpgradeVXP1Step::RunUpgrade() {
  CVxp1Programmer programmer(*m_setup, Transfer());
  return programmer.Run();
}
