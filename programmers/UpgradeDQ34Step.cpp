// The DQ86 DSP module's step over the window-free DQ34 programmer.
#include "programmers/UpgradeDQ34Step.h"

#include <wx/intl.h>

#include "planning/UpgradeSetup.h"
#include "programmers/Dq34Programmer.h"

// A wizard step for the DQ86 DSP module: IsEnabled decides whether it runs, and each RunUpgrade
// makes one attempt with a new programmer on the step's transfer.
wxIMPLEMENT_DYNAMIC_CLASS(CUpgradeDQ34Step, CUpgradeStep);

bool CUpgradeDQ34Step::IsEnabled() {
  // Only a choice above DSP_BUILT_IN runs here; the built-in DSP step takes the rest, so one
  // ticked DSP load enables exactly one of the two.
  return m_setup->m_selected.m_choice[CHOICE_DSP] > DSP_BUILT_IN && m_setup->m_load[COMPONENT_DSP];
}

bool CUpgradeDQ34Step::RunUpgrade() {
  CDq34Programmer programmer(*m_setup, Transfer());
  return programmer.Run();
}

wxString CUpgradeDQ34Step::LoadingText() const {
  return wxGetTranslation("Loading DSP Firmware...");
}

wxString CUpgradeDQ34Step::ModuleName() const { return wxGetTranslation("DSP"); }
