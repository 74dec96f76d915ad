// The Lumora card step over the window-free card dialogue.
#include "programmers/UpgradeLumoraStep.h"

#include <wx/intl.h>
#include <wx/log.h>

#include "planning/RunReport.h"
#include "planning/UpgradeSetup.h"
#include "programmers/LumoraPanel.h"
#include "programmers/ProgrammerSequence.h"

wxIMPLEMENT_DYNAMIC_CLASS(CUpgradeLumoraStep, CUpgradeStep);

namespace {
const ProgrammerEntry& Lumora() { return kProgrammers[PROGRAMMER_LUMORA]; }
}  // namespace

bool CUpgradeLumoraStep::IsEnabled() { return Lumora().isEnabled(*m_setup); }

wxWindow* CUpgradeLumoraStep::CreatePanel(wxWindow* parent) {
  m_lumora = new LumoraPanel(parent);
  m_lumora->m_text->SetLabel(wxEmptyString);
  m_lumora->m_text->Show();
  m_lumora->m_gauge->Show();
  m_lumora->Layout();
  m_panel = m_lumora;
  m_target = parent;
  return m_panel;
}

void* CUpgradeLumoraStep::Entry() {
  const wxString name = wxGetTranslation(Lumora().moduleName);
  // A port whose adapter was pulled earlier is still the one to ask the user about.
  if (!m_setup->m_port || (!m_setup->m_port->IsOpen() && !m_setup->m_port->LostDevice())) {
    // Only a wizard walked without detection gets here; there is nothing to talk to.
    wxLogMessage("no open port for %s", name);
    RequestStep(STEP_NEXT);
    return nullptr;
  }
  m_host = std::make_unique<CLumoraPanelHost>(*this, *m_lumora);
  m_transfer = std::make_unique<CModuleTransfer>(*m_setup->m_port, *m_host);
  const ProgrammerOutcome outcome = RunProgrammer(Lumora(), *m_setup, *m_transfer, m_host.get());
  const NextStep next = AfterProgrammer(*m_setup, PROGRAMMER_LUMORA, outcome, false);
  if (next.step == RunStep::Stopped) {
    WriteStoppedRunReport(*m_setup);
  } else {
    RequestStep(PageAfter(next));
  }
  return nullptr;
}
