// Wizard dialog: layout, walking the step sequence, the worker bridge and closing.
#include "wizard/WizardDialog.h"

#ifndef __WINDOWS__
#include <pthread.h>
#endif
#include <wx/gauge.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include "wizard/AppIcon.h"
#include "wizard/GaugeEx.h"
#include "wizard/UpgradeStep.h"

namespace {

constexpr int kBorder = 5;        // pixels
constexpr int kButtonBorder = 4;  // pixels, Next and Exit
constexpr int kHeaderPointSize = 16;
constexpr int kContentSlot = 2;  // item of the main sizer that holds the step's panel
const wxSize kClientSizeDialogUnits(400, 300);
constexpr size_t kThreadNameLength = 15;  // the system's limit, without the terminating 0

}  // namespace

CWizardDialog::CWizardDialog(const wxChar* const* stepClassNames)
    : m_stepClassNames(stepClassNames) {}

// The log file is written line by line, so only the window's copy of the log is lost. The
// port is left claimable for the next run: no lock file and no exclusive flag stay behind.
void CWizardDialog::EndProgramWithoutWorker() {
  wxLogMessage("step worker did not stop, ending the program");
  ReleasePortClaims();
  wxLogMessage("program end (status 0)");
  wxLog::FlushActive();
  _exit(0);
}

bool CWizardDialog::Create(wxWindow* parent, wxWindowID id) {
  // Owned by no window. On Windows the toolkit makes the active window the owner of a dialog
  // created without a parent, and start-up builds this one while the licence agreement is
  // active: destroying the licence would then destroy the wizard with it.
  if (!wxDialog::Create(
          parent, id, "Title", wxDefaultPosition, wxDefaultSize,
          wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxDIALOG_NO_PARENT,
          "wxID_ANY")) {
    return false;
  }
  m_mainSizer = new wxBoxSizer(wxVERTICAL);

  m_headerSizer = new wxBoxSizer(wxHORIZONTAL);
  m_headerText = new wxStaticText(this, wxID_ANY, "Label", wxDefaultPosition, wxDefaultSize, 0,
                                  "ID_STATICTEXT1");
  m_headerText->SetFont(
      wxFont(kHeaderPointSize, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  m_headerSizer->Add(m_headerText, 1, wxALL, kBorder);
  m_headerBitmap = new wxStaticBitmap(this, wxID_ANY, wxNullBitmap, wxDefaultPosition,
                                      wxDefaultSize, 0, "ID_STATICBITMAP1");
  m_headerSizer->Add(m_headerBitmap, 0, wxALL, kBorder);
  m_mainSizer->Add(m_headerSizer, 0, wxALL | wxEXPAND, kBorder);

  m_line1 = new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL,
                             "ID_STATICLINE1");
  m_mainSizer->Add(m_line1, 0, wxALL | wxEXPAND, kBorder);

  m_placeholder =
      new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
  m_mainSizer->Add(m_placeholder, 1, wxALL | wxEXPAND, kBorder);

  m_line2 = new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL,
                             "ID_STATICLINE2");
  m_mainSizer->Add(m_line2, 0, wxALL | wxEXPAND, kBorder);

  m_buttonSizer = new wxBoxSizer(wxHORIZONTAL);
  m_previous = new wxButton(this, wxID_ANY, wxGetTranslation("&Previous"), wxDefaultPosition,
                            wxDefaultSize, 0, wxDefaultValidator, "ID_PREV");
  m_buttonSizer->Add(m_previous, 1, wxALL | wxALIGN_CENTER_VERTICAL, kBorder);
  m_next = new wxButton(this, wxID_ANY, wxGetTranslation("&Next"), wxDefaultPosition, wxDefaultSize,
                        0, wxDefaultValidator, "ID_NEXT");
  m_next->SetDefault();
  m_buttonSizer->Add(m_next, 1, wxALL | wxALIGN_CENTER_VERTICAL, kButtonBorder);
  m_exit = new wxButton(this, wxID_ANY, wxGetTranslation("E&xit"), wxDefaultPosition, wxDefaultSize,
                        0, wxDefaultValidator, "ID_BUTTON2");
  m_buttonSizer->Add(m_exit, 1, wxALL | wxALIGN_CENTER_VERTICAL, kButtonBorder);
  m_mainSizer->Add(m_buttonSizer, 0, wxALL | wxALIGN_RIGHT, kBorder);

  SetSizer(m_mainSizer);
  m_mainSizer->Fit(this);
  m_mainSizer->SetSizeHints(this);

  m_previous->Bind(wxEVT_BUTTON, &CWizardDialog::OnPrevious, this);
  m_next->Bind(wxEVT_BUTTON, &CWizardDialog::OnNext, this);
  m_exit->Bind(wxEVT_BUTTON, &CWizardDialog::OnExitButton, this);
  Bind(wxEVT_CLOSE_WINDOW, &CWizardDialog::OnClose, this);
  m_previous->Bind(wxEVT_UPDATE_UI, &CWizardDialog::OnUpdatePrevious, this);
  m_next->Bind(wxEVT_UPDATE_UI, &CWizardDialog::OnUpdateNext, this);
  Bind(EVT_SET_LABEL, &CWizardDialog::OnSetLabel, this);
  Bind(EVT_SET_GAUGE, &CWizardDialog::OnSetGauge, this);
  Bind(EVT_LAYOUT, &CWizardDialog::OnLayout, this);
  Bind(EVT_ENABLE_CONTROL, &CWizardDialog::OnEnableControl, this);
  Bind(EVT_GOTO_STEP, &CWizardDialog::OnGotoStep, this);
  Bind(EVT_ASK_QUESTION, &CWizardDialog::OnAskQuestion, this);
  Bind(EVT_SET_PHASES, &CWizardDialog::OnSetPhases, this);
  Bind(wxEVT_IDLE, &CWizardDialog::OnIdle, this);

  const wxString title = Title();
  SetTitle(title);
  m_headerText->SetLabel(title);

  m_headerBitmap->SetBitmap(AppBitmap());

  SetClientSize(ConvertDialogToPixels(kClientSizeDialogUnits));
  Centre(wxBOTH);
  return true;
}

CWizardDialog::~CWizardDialog() = default;

wxWindow* CWizardDialog::GetContent() const {
  return m_mainSizer->GetItem(kContentSlot)->GetWindow();
}

void CWizardDialog::GoToStep(int target) {
  if (!IsValidStepTarget(target)) {
    wxLogMessage("invalid step target %d", target);
    return;
  }
  const int old = m_index;
  DropStep();
  m_index = WalkSteps(old, target, [this](int index) { return TryStep(index); });
  if (m_index < 0) {
    wxLogMessage("no step to show after step %d", old);
    ShowContent(MakeNoStepPanel());
    m_previous->Disable();
    m_next->Disable();
    return;
  }
  ShowContent(m_step->CreatePanel(this));
  UpdateWindowUI(wxUPDATE_UI_RECURSE);
  FocusNextAction();
  StartStep();
}

void CWizardDialog::FocusNextAction() {
  // A technician whose hands are on the unit goes on with Enter or Space: onward where the
  // page allows it, back to try again where only that is left, out once the summary is up.
  // A page at work keeps no button focused, so a stray key cannot ask to leave it.
  if (m_next->IsEnabled()) {
    m_next->SetFocus();
  } else if (m_index == kFinishedStep) {
    m_exit->SetFocus();
  } else if (m_previous->IsEnabled()) {
    m_previous->SetFocus();
  }
}

bool CWizardDialog::TryStep(int index) {
  const wxChar* name = m_stepClassNames[index];
  wxObject* object = wxCreateDynamicObject(name);
  // dynamic_cast, not wxDynamicCast: the latter static_casts first, which is undefined
  // for a registered class that is not a step.
  auto* step = dynamic_cast<CUpgradeStep*>(object);
  if (step == nullptr) {
    // Steps of a build that lacks them count as disabled.
    wxLogMessage("step %s is not available", name);
    delete object;
    return false;
  }
  Attach(*step);
  if (!step->IsEnabled()) {
    delete step;
    return false;
  }
  m_step = step;
  return true;
}

void CWizardDialog::StartStep() {
  m_stepStarted = m_step->Create() == wxTHREAD_NO_ERROR && m_step->Run() == wxTHREAD_NO_ERROR;
  if (m_stepStarted) {
    // So that a debugger or a sanitizer report says which step a thread belongs to. The
    // thread is joinable, so its id stays valid even if it has already ended.
    // Windows names a thread only from inside it, where the step code runs, not here.
#ifndef __WINDOWS__
    const wxString name = m_step->GetClassInfo()->GetClassName();
    pthread_setname_np(static_cast<pthread_t>(m_step->GetId()),
                       name.Left(kThreadNameLength).utf8_str());
#endif
  }
}

void CWizardDialog::DropStep() {
  if (m_step == nullptr) return;
  // A step that lets the user leave while its worker runs must not hold the dialog up.
  m_step->CancelWork();
  if (m_stepStarted) m_step->Wait();
  delete m_step;
  m_step = nullptr;
  m_stepStarted = false;
}

void CWizardDialog::StopStep() {
  if (m_step == nullptr) return;
  m_step->CancelWork();
  if (m_stepStarted && !m_step->WaitForEnd(kWorkerStopWaitMs)) EndProgramWithoutWorker();
  DropStep();
}

void CWizardDialog::ShowContent(wxWindow* window) {
  wxWindow* old = GetContent();
  m_mainSizer->Replace(old, window);
  old->Destroy();
  window->Show();
  m_mainSizer->Layout();
}

wxWindow* CWizardDialog::MakeNoStepPanel() {
  auto* panel = new wxPanel(this, wxID_ANY);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->AddStretchSpacer(1);
  sizer->Add(new wxStaticText(panel, wxID_ANY,
                              wxGetTranslation("No further step is available in this loader.\n\n"
                                               "Please press Exit to close it."),
                              wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL),
             0, wxALL | wxEXPAND, kBorder);
  sizer->AddStretchSpacer(1);
  panel->SetSizer(sizer);
  return panel;
}

void CWizardDialog::OnPrevious(wxCommandEvent&) {
  if (m_step != nullptr) GoToStep(m_step->GetPreviousStep());
}

void CWizardDialog::OnNext(wxCommandEvent&) {
  if (m_step != nullptr) GoToStep(m_step->GetNextStep());
}

void CWizardDialog::OnExitButton(wxCommandEvent&) { Close(false); }

void CWizardDialog::OnClose(wxCloseEvent& event) {
  const wxString question = ExitQuestion(m_index);
  if (event.CanVeto() && !question.empty() &&
      wxMessageBox(question, wxGetTranslation("Confirm Exit"), wxYES_NO, this) != wxYES) {
    event.Veto();
    return;
  }
  Hide();
  StopStep();
  Destroy();
}

void CWizardDialog::OnUpdatePrevious(wxUpdateUIEvent& event) {
  if (m_step != nullptr) event.Enable(m_step->CanGoBack());
}

void CWizardDialog::OnUpdateNext(wxUpdateUIEvent& event) {
  if (m_step != nullptr) event.Enable(m_step->CanGoForward());
}

bool CWizardDialog::FromCurrentStep(const wxEvent& event) const {
  return m_step != nullptr && event.GetId() == m_step->Serial();
}

void CWizardDialog::OnSetLabel(wxCommandEvent& event) {
  if (!FromCurrentStep(event)) return;
  static_cast<wxWindow*>(event.GetClientData())->SetLabel(event.GetString());
}

void CWizardDialog::OnSetGauge(wxCommandEvent& event) {
  if (!FromCurrentStep(event)) return;
  auto* gauge = static_cast<wxGauge*>(event.GetClientData());
  auto* phased = dynamic_cast<wxGaugeEx*>(gauge);
  if (event.GetExtraLong() != 0 && phased != nullptr) {
    phased->AnimateTo(event.GetInt(), static_cast<int>(event.GetExtraLong()));
  } else {
    gauge->SetValue(event.GetInt());
  }
}

void CWizardDialog::OnLayout(wxCommandEvent& event) {
  if (!FromCurrentStep(event)) return;
  static_cast<wxWindow*>(event.GetClientData())->Layout();
}

void CWizardDialog::OnEnableControl(wxCommandEvent& event) {
  if (!FromCurrentStep(event)) return;
  static_cast<wxWindow*>(event.GetClientData())->Enable(event.GetInt() != 0);
}

void CWizardDialog::OnGotoStep(wxCommandEvent& event) {
  if (FromCurrentStep(event)) GoToStep(m_step->GetRequestedStep());
}

void CWizardDialog::OnIdle(wxIdleEvent& event) {
  event.Skip();
  // A step change destroys the focused control with its panel, and a button disabled
  // under the focus drops it; the toolkit then delivers key presses to no window, so the
  // application never sees its shortcuts. The panel takes the focus back: it has no action
  // of its own for a key.
  wxWindow* focus = FindFocus();
  if (!IsActive() || (focus != nullptr && focus->IsEnabled())) return;
  wxWindow* content = GetContent();
  if (content->AcceptsFocus()) {
    content->SetFocus();
  } else {
    m_exit->SetFocus();
  }
}

void CWizardDialog::OnAskQuestion(wxCommandEvent& event) {
  if (FromCurrentStep(event)) m_step->ShowPendingQuestion();
}

void CWizardDialog::OnSetPhases(wxThreadEvent& event) {
  if (!FromCurrentStep(event)) return;
  const auto change = event.GetPayload<GaugePhaseChange>();
  if (change.weights.empty()) {
    change.gauge->SetPhase(change.phase);
  } else {
    change.gauge->SetPhases(change.weights.data(), static_cast<int>(change.weights.size()));
  }
}
