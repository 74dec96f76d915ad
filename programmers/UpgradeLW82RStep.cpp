// The LW82R video board step over the window-free LW82R programmer.
#include "programmers/UpgradeLW82RStep.h"

#include <wx/intl.h>

#include "planning/UpgradeSetup.h"
#include "programmers/Lw82rProgrammer.h"

// A wizard step for the LW82R video board: it runs for the ZP23 or HV9 video module with video
// ticked, and each RunUpgrade makes one attempt with a new programmer.
wxIMPLEMENT_DYNAMIC_CLASS(CUpgradeLW82RStep, CUpgradeStep);

bool CUpgradeLW82RStep::IsEnabled() {
  // Read once, so both module ids are compared against the same choice.
  const int video = m_setup->m_selected.m_choice[CHOICE_VIDEO];
  return (video == VIDEO_ZP23 || video == VIDEO_HV9) && m_setup->m_load[COMPONENT_VIDEO1];
}

bool CUpgradeLW82RStep::RunUpgrade() {
  CLw82rProgrammer programmer(*m_setup, Transfer());
  return programmer.Run();
}

wxString CUpgradeLW82RStep::LoadingText() const {
  return wxGetTranslation("Loading Video Firmware...");
}

wxString CUpgradeLW82RStep::ModuleName() const { return wxGetTranslation("Video"); }
