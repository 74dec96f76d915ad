// The not-found step.
#include "planning/NotFoundStep.h"

#include <wx/intl.h>

#include "planning/UpgradeSetup.h"
#include "wizard/SimplePanel.h"

wxIMPLEMENT_DYNAMIC_CLASS(CNotFoundStep, CUpgradeStep);

namespace {
constexpr int kTextMargin = 20;  // pixels of borders between the dialog and the text
}  // namespace

wxWindow* CNotFoundStep::CreatePanel(wxWindow* parent) {
  auto* panel = new SimplePanel(parent);
  wxString text = wxGetTranslation(
      "No <MODEL> was found.\n\nPlease double check the connection to the PC and the COM port "
      "selection.  Using the power switch at the back of the unit, turn off the power, wait at "
      "least 5 seconds, turn the power back on, and then wait at least another 5 seconds.\n\n"
      "Press the previous button to retry.\n");
  text.Replace("<MODEL>", kModelFamily);
  // What detection learned about the ports comes first: it is what to fix.
  if (!m_setup->m_notFoundReason.empty()) text = m_setup->m_notFoundReason + "\n" + text;
  panel->m_heading->SetLabel(text);
  panel->m_heading->Wrap(parent->GetClientSize().GetWidth() - kTextMargin);
  panel->m_heading->Show();
  panel->Layout();
  m_panel = panel;
  return m_panel;
}

int CNotFoundStep::GetPreviousStep() {
  // A port given with "-com" led nowhere: the port step comes back, with that port chosen,
  // so the user can pick another without restarting.
  if (!m_setup->m_forcedPort.empty()) {
    m_setup->m_preselectedPort = m_setup->m_forcedPort;
    m_setup->m_forcedPort.clear();
  }
  return kComPortStep;
}
