// Hardware selection: which step rules apply, the texts, and how the choices reach the
// selected build.
#include "planning/SelectHardwareStep.h"

#include <wx/intl.h>
#include <wx/log.h>

#include "planning/RecoveryHardware.h"
#include "planning/SelectHardwarePanel.h"
#include "planning/SelectLW82RConfigStep.h"
#include "planning/UpgradeSetup.h"

wxIMPLEMENT_DYNAMIC_CLASS(CSelectHardwareStep, CUpgradeStep);

namespace {
// A unit in its boot loader cannot say what it is; without "-model" the user picks, starting
// from this model.
const wxChar* const kRecoveryModel = wxT("Q82A");
// Pixels of borders between the dialog and the instruction: a translation longer than the
// dialog is wide wraps, and its last paragraph must still fit.
constexpr int kTextMargin = 20;
}  // namespace

bool CSelectHardwareStep::IsEnabled() { return IsShownFor(*m_setup); }

bool CSelectHardwareStep::IsShownFor(const CUpgradeSetup& setup) {
  return !setup.m_fromFile && setup.m_detectMode != DETECT_RECOVERY;
}

wxWindow* CSelectHardwareStep::CreatePanel(wxWindow* parent) {
  CBuildInfo& selected = m_setup->m_selected;
  m_hardwarePanel = new SelectHardwarePanel(parent, selected);
  const bool recovering = m_setup->m_detectMode != DETECT_NORMAL;
  // The model "-model" gave, else the one the user starts from.
  wxString recoveryModel = RecoveryModel(*m_setup);
  if (recoveryModel.empty()) recoveryModel = kRecoveryModel;
  if (recovering) {
    m_hardwarePanel->m_instruction->SetLabel(wxGetTranslation(
        "A unit was found in recovery mode.\n\nPlease select the correct model and hardware "
        "components below and then press Next to attempt to recover the unit."));
    selected.SetModel(recoveryModel);
  } else {
    m_hardwarePanel->m_instruction->SetLabel(wxGetTranslation(
        "Please make sure the correct hardware components of your unit are selected below and "
        "then press Next to continue.\n\nIf you are only performing a software update, the "
        "correct values should already be selected by default.\n\nIf you changed the DSP board "
        "also double check the correct model is selected."));
  }
  m_hardwarePanel->m_instruction->Wrap(parent->GetClientSize().GetWidth() - kTextMargin);
  m_hardwarePanel->FillChoices();
  if (recovering) m_hardwarePanel->m_model->SetStringSelection(recoveryModel);
  m_hardwarePanel->Layout();
  m_panel = m_hardwarePanel;
  return m_hardwarePanel;
}

int CSelectHardwareStep::GetNextStep() {
  CBuildInfo& selected = m_setup->m_selected;
  const int stereoAudio = SelectHardwarePanel::GetSelectedEntry(m_hardwarePanel->m_stereoAudio);
  const int dsp = SelectHardwarePanel::GetSelectedEntry(m_hardwarePanel->m_dsp);
  const int video = SelectHardwarePanel::GetSelectedEntry(m_hardwarePanel->m_video);
  const int tuner = SelectHardwarePanel::GetSelectedEntry(m_hardwarePanel->m_tuner);

  selected.SetModel(m_hardwarePanel->m_model->GetStringSelection());
  wxLogMessage("user selection: Model=%s", selected.m_model);
  // The video setter rebuilds the build key and the video code of the configuration word.
  selected.SetVideo(video, tuner);
  selected.SetStereoAudio(stereoAudio);
  selected.SetDsp(dsp);
  wxLogMessage("user selection: DSP=%s, Video=%s, Stereo Audio=%s",
               selected.GetSelectionName(CHOICE_DSP), selected.GetSelectionName(CHOICE_VIDEO),
               selected.GetSelectionName(CHOICE_STEREO_AUDIO));

  // A unit being recovered gets its main firmware anyway; there is nothing to compare with.
  if (m_setup->m_detectMode == DETECT_NORMAL && selected.m_buildKey != m_setup->m_unit.m_buildKey) {
    wxLogMessage("required main build does not match detected build");
    m_setup->m_redetect = true;
  }
  // The HV9's page still has its say on the configuration word.
  if (!CSelectLW82RConfigStep::IsShownFor(*m_setup)) m_setup->SettleHardware();
  return STEP_NEXT;
}

int CSelectHardwareStep::GetPreviousStep() { return kComPortStep; }

bool CSelectHardwareStep::CanGoBack() { return true; }

bool CSelectHardwareStep::CanGoForward() { return true; }
