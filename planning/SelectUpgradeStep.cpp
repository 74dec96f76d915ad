// Component selection: when the step is shown, which rows the selected hardware has, and the
// load flags it hands to the programmer steps.
#include "planning/SelectUpgradeStep.h"

#include <wx/intl.h>
#include <wx/log.h>

#include "planning/SelectUpgradePanel.h"
#include "planning/UpgradeSetup.h"

wxIMPLEMENT_DYNAMIC_CLASS(CSelectUpgradeStep, CUpgradeStep);

namespace {
constexpr int kNoteMargin = 20;  // pixels of borders between the dialog and the note
}  // namespace

bool CSelectUpgradeStep::IsEnabled() {
  m_setup->SelectFirmware();
  const uint32_t unitConfig = m_setup->m_unit.m_config;
  const uint32_t selectedConfig = m_setup->m_selected.m_config;
  if (!m_setup->m_fromFile && selectedConfig != unitConfig) {
    wxLogMessage("hardware config changed %08X -> %08X", unitConfig, selectedConfig);
    m_setup->m_redetect = true;
  }
  return m_setup->m_detectMode == DETECT_NORMAL && !m_setup->m_redetect && !m_setup->m_fromFile;
}

wxWindow* CSelectUpgradeStep::CreatePanel(wxWindow* parent) {
  m_upgradePanel = new SelectUpgradePanel(parent);
  SelectUpgradePanel& panel = *m_upgradePanel;
  const wxString* detected = m_setup->m_unit.m_versions;
  const wxString* latest = m_setup->m_selected.m_versions;

  panel.ShowRow(COMPONENT_MAIN, detected[VERSION_MAIN], latest[VERSION_MAIN]);
  // Only the Q86 has the front-panel LCD controller.
  if (m_setup->m_selected.m_model == wxT("Q86")) {
    panel.ShowRow(COMPONENT_LCD, detected[VERSION_LCD], latest[VERSION_LCD]);
  } else {
    panel.HideRow(COMPONENT_LCD);
  }
  panel.ShowRow(COMPONENT_DSP, detected[VERSION_DSP], latest[VERSION_DSP]);

  const int video = m_setup->m_selected.m_choice[CHOICE_VIDEO];
  switch (video) {
    case VIDEO_ZP21:
    case VIDEO_ZP23:
    case VIDEO_ZP25:
    case VIDEO_ZP25E:
    case VIDEO_HV9:
    case VIDEO_ZP61:
    case VIDEO_ZP63:
      panel.m_name[COMPONENT_VIDEO1]->SetLabel(wxGetTranslation("Video"));
      panel.ShowRow(COMPONENT_VIDEO1, detected[VERSION_VIDEO], latest[VERSION_VIDEO]);
      panel.HideRow(COMPONENT_VIDEO2);
      break;
    case VIDEO_ZP41:
      // The ZP41 module has two parts, each with its own firmware.
      panel.m_name[COMPONENT_VIDEO1]->SetLabel(wxGetTranslation("Video MCU"));
      panel.ShowRow(COMPONENT_VIDEO1, detected[VERSION_VIDEO_MCU], latest[VERSION_VIDEO_MCU]);
      panel.m_name[COMPONENT_VIDEO2]->SetLabel(wxGetTranslation("Video VXP"));
      panel.ShowRow(COMPONENT_VIDEO2, detected[VERSION_VIDEO_VXP], latest[VERSION_VIDEO_VXP]);
      break;
    default:
      panel.HideRow(COMPONENT_VIDEO1);
      panel.HideRow(COMPONENT_VIDEO2);
      break;
  }

  // Only these video modules carry the Lumora card. The card fetches its upgrade itself, so
  // the note says what it needs.
  if (video == VIDEO_ZP25 || video == VIDEO_ZP25E || video == VIDEO_ZP61 || video == VIDEO_ZP63) {
    panel.ShowRow(COMPONENT_LUMORA, detected[VERSION_LUMORA], latest[VERSION_LUMORA], wxT("*"));
    panel.m_note->SetLabel(
        wxGetTranslation("*To perform a Lumora/OSD upgrade you must have a Lumora USB stick "
                         "image or the Lumora card must be connected to the Internet."));
    panel.m_note->Wrap(parent->GetClientSize().GetWidth() - kNoteMargin);
  } else {
    panel.HideRow(COMPONENT_LUMORA);
    panel.m_note->Hide();
  }

  panel.HideRow(COMPONENT_UART);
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
