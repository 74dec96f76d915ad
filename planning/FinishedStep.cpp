// The summary step, built afresh from the shared upgrade state on every visit.
#include "planning/FinishedStep.h"

#include <wx/font.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

#include "planning/RunReport.h"
#include "planning/RunSummary.h"
#include "planning/UpgradeSetup.h"

wxIMPLEMENT_DYNAMIC_CLASS(CFinishedStep, CUpgradeStep);

namespace {

constexpr int kBorder = 5;
constexpr int kSpacer = 10;

}  // namespace

wxWindow* CFinishedStep::CreatePanel(wxWindow* parent) {
  const RunSummary summary = SummarizeRun(*m_setup);
  summary.LogResults();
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

  addText(sizer, summary.VerdictText());
  if (summary.verdict == SummaryVerdict::Results) {
    sizer->AddSpacer(kSpacer);
    auto* table = new wxFlexGridSizer(2, 0, 0);
    sizer->Add(table, 0, 0, 0);
    addText(table, _("Module"))->SetFont(headerFont);
    addText(table, _("Result"))->SetFont(headerFont);
    // The page lists what the run did; a component it never got to has no result to show.
    for (const SummaryRow& row : summary.rows) {
      if (row.result.empty()) continue;
      addText(table, wxGetTranslation(row.name));
      addText(table, wxGetTranslation(row.result));
    }
  }
  // A restore the unit did not confirm is no success, whatever the body says; also when
  // only an offered backup was restored, or the run ended in recovery.
  const size_t lost = summary.settingsNotRestored;
  if (lost > 0) {
    sizer->AddSpacer(kSpacer);
    addText(sizer, summary.settingsBackupPath.empty()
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
                                          lost, summary.settingsBackupPath));
  }
  // Where an unattended run says that its report could not be written (Entry).
  m_reportNote = addText(sizer, wxEmptyString);
  sizer->AddSpacer(kSpacer);
  addText(sizer, _("Press Previous to restart or Exit to close the program."));
  panel->SetSizer(sizer);
  m_panel = panel;
  m_target = parent;
  return panel;
}

void* CFinishedStep::Entry() {
  // The run ends here, once per pass, also a "-fast" run that closes by itself.
  wxString problem;
  const RunOutcome outcome = SummarizeRun(*m_setup).Outcome();
  WriteRunReport(*m_setup, outcome, WizardExitStatus(outcome), problem);
  // A program-from-file run with "-fast" ends by itself once the summary is up; the dialog
  // closes without a question on this step. Nobody waits at such a run, or at one started
  // with "-auto", for a box: a report that could not be written is said in the summary (and
  // the log) instead; otherwise a box says it over the summary.
  const bool closeNow = m_setup->m_fromFile && m_setup->m_fast;
  const bool unattended = closeNow || m_setup->m_auto;
  if (!problem.empty() && unattended) {
    SetText(m_reportNote, problem);
    LayoutWindow(m_panel);
  } else if (!problem.empty()) {
    AskQuestion(problem, wxGetTranslation("Error"), wxOK | wxICON_ERROR);
  }
  if (closeNow && m_target != nullptr) {
    wxQueueEvent(m_target, new wxCloseEvent(wxEVT_CLOSE_WINDOW, 0));
  }
  return nullptr;
}

int CFinishedStep::GetPreviousStep() { return kWelcomeStep; }

bool CFinishedStep::CanGoBack() { return true; }

bool CFinishedStep::CanGoForward() { return false; }
