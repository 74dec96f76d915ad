// The LW82 video board step over the window-free LW82 programmer.
#include "programmers/UpgradeLW82Step.h"

#include <wx/intl.h>

#include "planning/UpgradeSetup.h"
#include "programmers/Lw82Programmer.h"

// A wizard step for the LW82 video board of the ZP21 video module: enabled by that choice plus the
// video load flag, it makes one programmer attempt per RunUpgrade.
wxIMPLEMENT_DYNAMIC_CLASS(CUpgradeLW82Step, CUpgradeStep);

bool CUpgradeLW82Step::IsEnabled() {
  return m_setup->m_selected.m_choice[CHOICE_VIDEO] == VIDEO_ZP21 &&
         m_setup->m_load[COMPONENT_VIDEO1];
}

bool CUpgradeLW82Step::RunUpgrade() {
  CLw82Programmer programmer(*m_setup, Transfer());
  return programmer.Run();
}

wxString CUpgradeLW82Step::LoadingText() const {
  // The same status text as the LW82R step.
  return wxGetTranslation("Loading Video Firmware...");
}

wxString CUpgradeLW82Step::ModuleName() const { return wxGetTranslation("Video"); }
