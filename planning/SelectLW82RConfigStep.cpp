// HV9 mezzanine boards: the panel, and the configuration word bits it reads and writes.
#include "planning/SelectLW82RConfigStep.h"

#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cstdint>

#include "planning/UpgradeSetup.h"

wxIMPLEMENT_DYNAMIC_CLASS(CSelectLW82RConfigStep, CUpgradeStep);

namespace {

constexpr int kBorder = 5;  // pixels
constexpr int kSpacer = 1;  // pixels above and below the grid
// Pixels of borders between the dialog and the instruction, which wraps when a translation
// is longer than the dialog is wide.
constexpr int kTextMargin = 20;

// Items of the two mezzanine choices; the item index is what the configuration word stores.
enum MezzanineItem { MEZZANINE_NONE = 0, MEZZANINE_FITTED = 1 };

// A slot's value is the nibble whose lowest bit is the slot's bit. The nibble above it holds
// the DSP field (slot 2) or the video code (slot 1), so a whole byte would hide an RB40 board
// beside the DSP module. A value that names no item shows as "None".
constexpr uint32_t kSlotValueMask = 0xF;

int MezzanineItemFromConfig(uint32_t config, uint32_t slotBit) {
  const uint32_t stored = (config / slotBit) & kSlotValueMask;
  return stored == MEZZANINE_FITTED ? MEZZANINE_FITTED : MEZZANINE_NONE;
}

bool IsHv9Selected(const CUpgradeSetup& setup) {
  return setup.m_selected.m_choice[CHOICE_VIDEO] == VIDEO_HV9;
}

// Adds a label and a choice of "None" and the board as the next row of grid.
wxChoice* AddSlotRow(wxWindow* panel, wxSizer* grid, const wxString& label, const wxString& board,
                     const wxString& name, int selection) {
  grid->Add(new wxStaticText(panel, wxID_ANY, label), 0, wxALL | wxALIGN_CENTER_VERTICAL, kBorder);
  const wxString items[] = {wxGetTranslation("None"), board};
  auto* choice = new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, WXSIZEOF(items),
                              items, 0, wxDefaultValidator, name);
  choice->SetSelection(selection);
  grid->Add(choice, 0, wxALL | wxEXPAND, kBorder);
  return choice;
}

}  // namespace

bool CSelectLW82RConfigStep::IsEnabled() { return IsShownFor(*m_setup); }

bool CSelectLW82RConfigStep::IsShownFor(const CUpgradeSetup& setup) {
  return !setup.m_fromFile && IsHv9Selected(setup);
}

wxWindow* CSelectLW82RConfigStep::CreatePanel(wxWindow* parent) {
  auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxTAB_TRAVERSAL | wxNO_BORDER, "wxID_ANY");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* instruction = new wxStaticText(
      panel, wxID_ANY,
      wxGetTranslation("Please make sure the correct hardware options for the HV9 are selected "
                       "below and then press Next to continue.\n\nIf you are only performing a "
                       "software update, the correct values should already be selected by "
                       "default."),
      wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT1");
  instruction->Wrap(parent->GetClientSize().GetWidth() - kTextMargin);
  sizer->Add(instruction, 0, wxALL | wxEXPAND, kBorder);
  sizer->AddSpacer(kSpacer);
  auto* grid = new wxFlexGridSizer(2, 0, 0);
  if (IsHv9Selected(*m_setup)) {
    const uint32_t config = m_setup->m_selected.m_config;
    m_mezzanine1 = AddSlotRow(panel, grid, wxGetTranslation("Mezzanine 1"), wxT("HV9P"),
                              "ID_MEZZANINE_1", MezzanineItemFromConfig(config, kConfigHv9pSlot1));
    m_mezzanine2 = AddSlotRow(panel, grid, wxGetTranslation("Mezzanine 2"), wxT("RB40"),
                              "ID_MEZZANINE_2", MezzanineItemFromConfig(config, kConfigRb40Slot2));
  }
  sizer->Add(grid, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, kBorder);
  sizer->AddSpacer(kSpacer);
  panel->SetSizer(sizer);
  sizer->Fit(panel);
  sizer->SetSizeHints(panel);
  m_panel = panel;
  return panel;
}

int CSelectLW82RConfigStep::GetNextStep() {
  uint32_t& config = m_setup->m_selected.m_config;
  config &= kConfigKeptByMezzanine;
  wxString boards;
  if (IsHv9Selected(*m_setup) && m_mezzanine1 != nullptr && m_mezzanine2 != nullptr) {
    if (m_mezzanine1->GetSelection() == MEZZANINE_FITTED) {
      boards += wxT("HV9P,");
      config |= kConfigHv9pSlot1;
    }
    if (m_mezzanine2->GetSelection() == MEZZANINE_FITTED) {
      boards += wxT("RB40,");
      config |= kConfigRb40Slot2;
    }
  }
  if (boards.empty()) {
    boards = wxT("none");
  } else {
    boards.RemoveLast();
  }
  wxLogMessage("user selection: Video Config = %s", boards);
  m_setup->SettleHardware();
  return STEP_NEXT;
}

bool CSelectLW82RConfigStep::CanGoBack() { return true; }

bool CSelectLW82RConfigStep::CanGoForward() { return true; }
