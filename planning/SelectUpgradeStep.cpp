// Component selection: when the step is shown, which rows the selected hardware has, and the
// load flags it hands to the programmer steps.
#include "planning/SelectUpgradeStep.h"

#include <wx/intl.h>
#include <wx/log.h>

#include "planning/ComponentOffer.h"
#include "planning/SelectUpgradePanel.h"
#include "planning/UpgradeSetup.h"
#include "run/Question.h"

wxIMPLEMENT_DYNAMIC_CLASS(CSelectUpgradeStep, CUpgradeStep);

namespace {
constexpr int kNoteMargin = 20;  // pixels of borders between the dialog and the note
}  // namespace

// The hardware was settled when it was chosen (CUpgradeSetup::SettleHardware).
bool CSelectUpgradeStep::IsEnabled() {
  return m_setup->m_detectMode == DETECT_NORMAL && !m_setup->m_redetect && !m_setup->m_fromFile;
}

wxWindow* CSelectUpgradeStep::CreatePanel(wxWindow* parent) {
  m_upgradePanel = new SelectUpgradePanel(parent);
  SelectUpgradePanel& panel = *m_upgradePanel;
  const CComponentOffer offer(*m_setup);
  for (int kind = 0; kind < COMPONENT_COUNT; ++kind) {
    const ComponentRow& row = offer.Row(kind);
    if (!row.offered) {
      panel.HideRow(kind);
      continue;
    }
    panel.m_name[kind]->SetLabel(wxGetTranslation(row.name));
    // The Lumora card's version is marked: the note under the grid says what it needs.
    panel.ShowRow(kind, row.detected, row.latest, row.preselected,
                  kind == COMPONENT_LUMORA ? wxT("*") : wxT(""));
  }
  if (offer.Row(COMPONENT_LUMORA).offered) {
    panel.m_note->SetLabel("*" + LumoraNeedsText());
    panel.m_note->Wrap(parent->GetClientSize().GetWidth() - kNoteMargin);
  } else {
    panel.m_note->Hide();
  }
  panel.Layout();
  m_panel = m_upgradePanel;
  return m_upgradePanel;
}

int CSelectUpgradeStep::GetNextStep() {
  wxString ticked;
  for (int kind = 0; kind < COMPONENT_COUNT; ++kind) {
    m_setup->m_load[kind] = m_upgradePanel->m_load[kind]->GetValue();
    if (m_setup->m_load[kind]) {
      ticked << (ticked.empty() ? "" : ", ") << m_setup->m_selected.GetComponentName(kind);
    }
  }
  // What the user chose, for whoever reads the log after a failed upgrade.
  const CBuildInfo& selected = m_setup->m_selected;
  wxLogMessage(
      "hardware selected: model %s, DSP %s, video %s, stereo audio %s, tuner %s, "
      "config %08X",
      selected.m_model, selected.GetSelectionName(CHOICE_DSP),
      selected.GetSelectionName(CHOICE_VIDEO), selected.GetSelectionName(CHOICE_STEREO_AUDIO),
      selected.GetSelectionName(CHOICE_TUNER), selected.m_config);
  wxLogMessage("components selected: %s", ticked.empty() ? wxString("none") : ticked);
  return STEP_NEXT;
}

bool CSelectUpgradeStep::CanGoBack() { return true; }

bool CSelectUpgradeStep::CanGoForward() { return true; }
