// The detection step: its panel and the bridge between the detection run and the panel.
#include "planning/DetectStep.h"

#include <wx/intl.h>

#include "planning/SelectHardwareStep.h"
#include "planning/SelectLW82RConfigStep.h"
#include "planning/SettingsBackupOffer.h"
#include "planning/UnitDetector.h"
#include "planning/UpgradeSetup.h"
#include "wizard/PanelHost.h"
#include "wizard/SimplePanel.h"

wxIMPLEMENT_DYNAMIC_CLASS(CDetectStep, CUpgradeStep);

wxWindow* CDetectStep::CreatePanel(wxWindow* parent) {
  m_simple = new SimplePanel(parent);
  // Only a re-detection knows the model before it starts; a fresh run may find another.
  wxString text = wxGetTranslation("Looking for <MODEL>...");
  text.Replace("<MODEL>", m_setup->m_redetect ? m_setup->ModelName() : wxString(kModelFamily));
  m_simple->ShowWorking(text);
  m_panel = m_simple;
  m_target = parent;
  return m_panel;
}

void* CDetectStep::Entry() {
  CPanelHost host(*this, *m_simple);
  CUnitDetector detector(*m_setup, host);
  const DetectOutcome outcome = detector.Run();
  if (outcome == DetectOutcome::Stopped) return nullptr;
  OfferSettingsBackup(*m_setup, host);
  // Where no hardware page follows, nobody is asked: the hardware is settled as detection
  // and the command line left it.
  const bool pageAsks =
      outcome == DetectOutcome::Found &&
      (CSelectHardwareStep::IsShownFor(*m_setup) || CSelectLW82RConfigStep::IsShownFor(*m_setup));
  if (outcome != DetectOutcome::NotFound && !pageAsks) m_setup->SettleHardware();
  RequestStep(PageAfter(outcome));
  return nullptr;
}
