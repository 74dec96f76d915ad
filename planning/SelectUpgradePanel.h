// The component selection page: per firmware component the version found in the unit, the
// version the loader carries and a box to load it.
#pragma once

#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include "catalogue/BuildInfo.h"

class SelectUpgradePanel : public wxPanel {
 public:
  explicit SelectUpgradePanel(wxWindow* parent);

  // Shows the row of a component kind with its two versions and the box as ticked says.
  // mark is appended to the shown latest version only.
  void ShowRow(int kind, const wxString& detected, const wxString& latest, bool ticked,
               const wxString& mark);
  // Hides the four controls of a row; its box stays unticked.
  void HideRow(int kind);

  wxStaticText* m_intro;
  wxStaticText* m_note;
  wxStaticText* m_name[COMPONENT_COUNT];
  wxStaticText* m_detected[COMPONENT_COUNT];
  wxStaticText* m_latest[COMPONENT_COUNT];
  wxCheckBox* m_load[COMPONENT_COUNT];
};
