// The port step.
#include "planning/ComPortStep.h"

#include <wx/intl.h>

#include "planning/ComPortPanel.h"
#include "planning/NetworkPortHistory.h"
#include "planning/PortList.h"
#include "planning/UpgradeSetup.h"
#include "serial/Rfc2217Device.h"

wxIMPLEMENT_DYNAMIC_CLASS(CComPortStep, CUpgradeStep);

// A port given with "-com" is the chosen one from the start (the command line set it).
bool CComPortStep::IsEnabled() { return m_setup->m_forcedPort.empty(); }

wxWindow* CComPortStep::CreatePanel(wxWindow* parent) {
  // Shown before a unit is known, so the texts name the model family.
  wxString text = wxGetTranslation(
      "Please make sure the <MODEL> is plugged into an AC outlet and the power switch at the "
      "back of the unit is turned on.\n\nConnect the PC to the RS232 port of the <MODEL> using "
      "a straight through serial cable. Select the corresponding COM port below and press Next "
      "to continue.");
  text.Replace("<MODEL>", kModelFamily);
  m_portPanel = new ComPortPanel(parent, text, ListCandidatePorts, m_setup->m_preselectedPort,
                                 RememberedNetworkPorts());
  m_panel = m_portPanel;
  return m_panel;
}

int CComPortStep::GetNextStep() {
  m_setup->m_portName = m_portPanel->GetPortName();
  m_setup->m_preselectedPort.clear();  // chosen now; preselected only until then
  if (IsNetworkPortName(m_setup->m_portName)) RememberNetworkPort(m_setup->m_portName);
  m_setup->m_redetect = false;
  return STEP_NEXT;
}
