// The ZP61 video module step over the window-free programmer.
#include "programmers/UpgradeZP61Step.h"

#include <wx/intl.h>

#include "planning/UpgradeSetup.h"
#include "programmers/Zp61Programmer.h"

wxIMPLEMENT_DYNAMIC_CLASS(CUpgradeZP61Step, CUpgradeStep);

bool CUpgradeZP61Step::IsEnabled() {
  // Four video choices share one programmer. For example, VIDEO_ZP63 with Video 1 ticked enables
  // this step. VIDEO_ZP41 with Video 1 ticked enables the Video MCU step instead, since ZP41 is
  // not in this family.
  const int video = m_setup->m_selected.m_choice[CHOICE_VIDEO];
  const bool zp61Family =
      video == VIDEO_ZP25 || video == VIDEO_ZP25E || video == VIDEO_ZP61 || video == VIDEO_ZP63;
  return zp61Family && m_setup->m_load[COMPONENT_VIDEO1];
}

wxString CUpgradeZP61Step::LoadingText() const {
  return wxGetTranslation("Loading Video Firmware...");
}

wxString CUpgradeZP61Step::ModuleName() const { return wxGetTranslation("Video"); }

// One attempt covers all three sections. The programmer writes its own result text, and its true
// or false returns to the step unchanged.
bool CUpgradeZP61Step::RunUpgrade() {
  CZp61Programmer programmer(*m_setup, Transfer());
  return programmer.Run();
}
