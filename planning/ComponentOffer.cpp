// Which components the selected model and video module carry, and the preselection rule.
#include "planning/ComponentOffer.h"

#include <wx/intl.h>

#include "planning/UpgradeSetup.h"
#include "planning/Version.h"

CComponentOffer::CComponentOffer(const CUpgradeSetup& setup) {
  const CBuildInfo& selected = setup.m_selected;
  Offer(COMPONENT_MAIN, wxTRANSLATE("Main"), setup, VERSION_MAIN);
  // Only the Q86 has the front-panel LCD controller.
  if (selected.m_model == wxT("Q86")) Offer(COMPONENT_LCD, wxTRANSLATE("LCD"), setup, VERSION_LCD);
  Offer(COMPONENT_DSP, wxTRANSLATE("DSP"), setup, VERSION_DSP);

  const int video = selected.m_choice[CHOICE_VIDEO];
  switch (video) {
    case VIDEO_ZP21:
    case VIDEO_ZP23:
    case VIDEO_ZP25:
    case VIDEO_ZP25E:
    case VIDEO_HV9:
    case VIDEO_ZP61:
    case VIDEO_ZP63:
      Offer(COMPONENT_VIDEO1, wxTRANSLATE("Video"), setup, VERSION_VIDEO);
      break;
    case VIDEO_ZP41:
      // The ZP41 module has two parts, each with its own firmware.
      Offer(COMPONENT_VIDEO1, wxTRANSLATE("Video MCU"), setup, VERSION_VIDEO_MCU);
      Offer(COMPONENT_VIDEO2, wxTRANSLATE("Video VXP"), setup, VERSION_VIDEO_VXP);
      break;
    default:
      break;
  }
  // Only these video modules carry the Lumora card.
  if (video == VIDEO_ZP25 || video == VIDEO_ZP25E || video == VIDEO_ZP61 || video == VIDEO_ZP63) {
    Offer(COMPONENT_LUMORA, wxTRANSLATE("Lumora/OSD"), setup, VERSION_LUMORA);
  }
  // The UART firmware is never offered.
}

void CComponentOffer::Offer(int kind, const char* name, const CUpgradeSetup& setup, int slot) {
  ComponentRow& row = m_rows[kind];
  row.offered = true;
  row.name = name;
  row.detected = setup.m_unit.m_versions[slot];
  row.latest = setup.m_selected.m_versions[slot];
  row.preselected = CompareVersions(row.latest, row.detected) > 0;
}
