// The summary step, built afresh from the shared upgrade state on every visit.
#include "planning/FinishedStep.h"

#include <wx/font.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

#include "planning/RunReport.h"
#include "planning/UpgradeSetup.h"

wxIMPLEMENT_DYNAMIC_CLASS(CFinishedStep, CUpgradeStep);

namespace {

constexpr int kBorder = 5;
constexpr int kSpacer = 10;

}  // namespace

wxWindow* CFinishedStep::CreatePanel(wxWindow* parent) {
  const CUpgradeSetup& setup = *m_setup;
  for (int kind = 0; kind < COMPONENT_COUNT; ++kind) {
    if (!setup.m_result[kind].empty()) {
      wxLogMessage("result: %s: %s", setup.m_selected.GetComponentName(kind), setup.m_result[kind]);
    }
  }
  // A main firmware that a hardware change made the run load has a result but no load
  // flag: its outcome is shown, whatever it was.
  const bool nothingSelected = std::none_of(std::begin(setup.m_load), std::end(setup.m_load),
                                            [](bool load) { return load; }) &&
                               std::all_of(std::begin(setup.m_result), std::end(setup.m_result),
                                           [](const wxString& result) { return result.empty(); });
  const wxFont headerFont(wxNORMAL_FONT->GetPointSize(), wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL,
                          wxFONTWEIGHT_BOLD);

  auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxTAB_TRAVERSAL | wxNO_BORDER, wxT("panel"));
  panel->Hide();
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  const auto addText = [panel](wxSizer* to, const wxString& text) {
    auto* label = new wxStaticText(panel, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0,
                                   wxT("staticText"));
    to->Add(label, 0, wxALL, kBorder);
    return label;
  };

  if (setup.m_detectMode != DETECT_NORMAL) {
    // Only the main firmware can be loaded into a unit found in its boot loader or recovery
    // firmware; the other modules need a second pass.
    addText(sizer, setup.m_mainProgrammed
                       ? _("Main firmware recovered successfully.  Please restart the process to "
                           "load firmware for the other modules.")
                       : _("A problem was encountered while attempting to recover the unit."));
  } else if (nothingSelected) {
    addText(sizer, _("No modules were selected to load."));
  } else {
    addText(sizer, _("Summary of results:"));
    sizer->AddSpacer(kSpacer);
    auto* table = new wxFlexGridSizer(2, 0, 0);
    sizer->Add(table, 0, 0, 0);
    addText(table, _("Module"))->SetFont(headerFont);
    addText(table, _("Result"))->SetFont(headerFont);
    for (int kind = 0; kind < COMPONENT_COUNT; ++kind) {
      if (setup.m_result[kind].empty()) continue;
      addText(table, wxGetTranslation(setup.m_selected.GetComponentName(kind)));
      addText(table, wxGetTranslation(setup.m_result[kind]));
    }
  }
  // A restore the unit did not confirm is no success, whatever the body says; also when
  // only an offered backup was restored, or the run ended in recovery.
  const size_t lost = setup.m_settingsNotRestored;
  if (lost > 0) {
    sizer->AddSpacer(kSpacer);
    addText(sizer, setup.m_settingsBackupPath.empty()
                       ? wxString::Format(wxPLURAL("%zu setting was not restored; no copy of it "
                                                   "was kept.",
                                                   "%zu settings were not restored; no copy of "
                                                   "them was kept.",
                                                   lost),
                                          lost)
                       : wxString::Format(wxPLURAL("%zu setting was not restored; it is kept "
                                                   "in %s",
                                                   "%zu settings were not restored; they are "
                                                   "kept in %s",
                                                   lost),
                                          lost, setup.m_settingsBackupPath));
  }
  // Every pass ends here once, also a "-fast" run that closes by itself.
  wxString problem;
  WriteRunReport(setup, problem);
  // A program-from-file run with "-fast" ends by itself once the summary is up; the dialog
  // closes without a question on this step. Nobody waits at such a run, or at one started
  // with "-auto", for a box: a report that could not be written is said in the summary
  // (and the log) instead.
  const bool closeNow = setup.m_fromFile && setup.m_fast;
  const bool unattended = closeNow || setup.m_auto;
  if (unattended && !problem.empty()) {
    sizer->AddSpacer(kSpacer);
    addText(sizer, problem);
  }
  sizer->AddSpacer(kSpacer);
  addText(sizer, _("Press Previous to restart or Exit to close the program."));
  panel->SetSizer(sizer);
  m_panel = panel;

  if (parent != nullptr && !problem.empty() && !unattended) {
    parent->CallAfter([parent, problem] {
      wxMessageBox(problem, wxGetTranslation("Error"), wxOK | wxICON_ERROR, parent);
    });
  } else if (closeNow && parent != nullptr) {
    wxQueueEvent(parent, new wxCloseEvent(wxEVT_CLOSE_WINDOW, 0));
  }
  return panel;
}

int CFinishedStep::GetPreviousStep() { return kWelcomeStep; }

bool CFinishedStep::CanGoBack() { return true; }

bool CFinishedStep::CanGoForward() { return false; }
