// The shared skeleton of the programmer steps.
#include "programmers/ProgrammerStep.h"

#include <wx/intl.h>
#include <wx/log.h>

#include "planning/UpgradeSetup.h"
#include "wizard/SimplePanel.h"

wxString CProgrammerStep::LoadingText() const { return wxGetTranslation(m_loadingText); }

wxString CProgrammerStep::ModuleName() const { return wxGetTranslation(m_moduleName); }

wxWindow* CProgrammerStep::CreatePanel(wxWindow* parent) {
  m_simple = new SimplePanel(parent);
  m_simple->ShowWorking(LoadingText());
  m_panel = m_simple;
  m_target = parent;
  return m_panel;
}

bool CProgrammerStep::BeginWork() {
  // A port whose adapter was pulled earlier is still the one to ask the user about.
  if (!m_setup->m_port || (!m_setup->m_port->IsOpen() && !m_setup->m_port->LostDevice())) {
    // Only a wizard walked without detection gets here; there is nothing to talk to.
    wxLogMessage("no open port for %s", ModuleName());
    return false;
  }
  m_host = std::make_unique<CPanelHost>(*this, *m_simple);
  m_transfer = std::make_unique<CModuleTransfer>(*m_setup->m_port, *m_host);
  return true;
}

void* CProgrammerStep::Entry() {
  if (!BeginWork()) {
    RequestStep(STEP_NEXT);
    return nullptr;
  }
  const int target =
      Transfer().RunWithRetry(ModuleName(), STEP_NEXT, [this] { return RunUpgrade(); });
  // A retry may have found the adapter under another name.
  m_setup->m_portName = m_setup->m_port->GetPortName();
  if (target != CModuleTransfer::kStopped) RequestStep(target);
  return nullptr;
}
