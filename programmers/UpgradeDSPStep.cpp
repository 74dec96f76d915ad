// The built-in DSP board's step over the window-free DSP programmer.
#include "programmers/UpgradeDSPStep.h"

#include <wx/intl.h>

#include "planning/UpgradeSetup.h"
#include "programmers/DspProgrammer.h"

// A wizard step for the built-in DSP board: it runs when DSP is ticked and that board is chosen,
// and each RunUpgrade makes one attempt with a new programmer.
wxIMPLEMENT_DYNAMIC_CLASS(CUpgradeDSPStep, CUpgradeStep);

bool CUpgradeDSPStep::IsEnabled() {
  // Choices up to DSP_BUILT_IN; the DQ34 step takes those above it.
  return m_setup->m_selected.m_choice[CHOICE_DSP] <= DSP_BUILT_IN && m_setup->m_load[COMPONENT_DSP];
}

bool CUpgradeDSPStep::RunUpgrade() {
  CDspProgrammer programmer(*m_setup, Transfer());
  return programmer.Run();
}

wxString CUpgradeDSPStep::LoadingText() const {
  return wxGetTranslation("Loading DSP Firmware...");
}

wxString CUpgradeDSPStep::ModuleName() const { return wxGetTranslation("DSP"); }
