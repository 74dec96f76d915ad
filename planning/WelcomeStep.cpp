// The welcome step: a message panel with no work of its own.
#include "planning/WelcomeStep.h"

#include "planning/UpgradeSetup.h"
#include "wizard/SimplePanel.h"

wxIMPLEMENT_DYNAMIC_CLASS(CWelcomeStep, CUpgradeStep);

bool CWelcomeStep::IsEnabled() { return !m_setup->m_auto && !m_setup->m_fromFile; }

wxWindow* CWelcomeStep::CreatePanel(wxWindow* parent) {
  auto* panel = new SimplePanel(parent, wxID_ANY);
  m_panel = panel;

  // The greeting names the whole model family, even when a unit is already known.
  wxString text = wxGetTranslation("Welcome to the <MODEL> firmware loader application.");
  text += wxGetTranslation(
      "\n\nIt is recommended that speakers and other outputs are disconnected while performing "
      "an upgrade.\n\nPlease press Next to continue.");
  text.Replace("<MODEL>", kModelFamily);

  panel->m_heading->SetLabel(text);
  panel->m_heading->Show();
  return panel;
}

bool CWelcomeStep::CanGoForward() { return true; }
