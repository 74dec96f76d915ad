// The shared skeleton of the programmer steps.
#include "programmers/ProgrammerStep.h"

#include <wx/intl.h>
#include <wx/log.h>

#include "planning/RunReport.h"
#include "planning/UpgradeSetup.h"
#include "wizard/SimplePanel.h"

bool CProgrammerStep::IsEnabled() { return m_entry.isEnabled(*m_setup); }

wxWindow* CProgrammerStep::CreatePanel(wxWindow* parent) {
  m_simple = new SimplePanel(parent);
  m_simple->ShowWorking(wxGetTranslation(m_entry.loadingText));
  m_panel = m_simple;
  m_target = parent;
  return m_panel;
}

void* CProgrammerStep::Entry() {
  // A port whose adapter was pulled earlier is still the one to ask the user about.
  if (!m_setup->m_port || (!m_setup->m_port->IsOpen() && !m_setup->m_port->LostDevice())) {
    // Only a wizard walked without detection gets here; there is nothing to talk to.
    wxLogMessage("no open port for %s", wxGetTranslation(m_entry.moduleName));
    RequestStep(STEP_NEXT);
    return nullptr;
  }
  m_host = std::make_unique<CPanelHost>(*this, *m_simple);
  m_transfer = std::make_unique<CModuleTransfer>(*m_setup->m_port, *m_host);
  const ProgrammerOutcome outcome = RunProgrammer(m_entry, *m_setup, *m_transfer, nullptr);
  const NextStep next = AfterProgrammer(*m_setup, m_id, outcome, false);
  if (next.step == RunStep::Stopped) {
    WriteStoppedRunReport(*m_setup);
  } else {
    RequestStep(PageAfter(next));
  }
  return nullptr;
}
