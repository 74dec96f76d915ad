// The main firmware step over the window-free main programmer.
#include "programmers/UpgradeMCUStep.h"

#include <wx/intl.h>

#include "planning/UpgradeSetup.h"
#include "programmers/MainProgrammer.h"

wxIMPLEMENT_DYNAMIC_CLASS(CUpgradeMCUStep, CUpgradeStep);

bool CUpgradeMCUStep::IsEnabled() {
  return m_setup->m_load[COMPONENT_MAIN] || m_setup->m_redetect ||
         m_setup->m_detectMode != DETECT_NORMAL;
}

wxString CUpgradeMCUStep::LoadingText() const {
  return wxGetTranslation("Loading Main Firmware...");
}

wxString CUpgradeMCUStep::ModuleName() const { return wxGetTranslation("Main"); }

// When BeginWork fails, the step asks for the next one and returns. Otherwise the main
// programmer's Run chooses the step to go to. CModuleTransfer::kStopped means no step is requested
// at all.
void* CUpgradeMCUStep::Entry() {
  if (!BeginWork()) {
    RequestStep(STEP_NEXT);
    return nullptr;
  }
  CMainProgrammer programmer(*m_setup, Transfer());
  const int target = programmer.Run();
  if (target != CModuleTransfer::kStopped) RequestStep(target);
  return nullptr;
}
