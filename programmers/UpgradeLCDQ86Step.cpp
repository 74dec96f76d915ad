// The front-panel display controller step over the window-free LCD programmer.
#include "programmers/UpgradeLCDQ86Step.h"

#include <wx/intl.h>

#include "planning/UpgradeSetup.h"
#include "programmers/LcdProgrammer.h"

// A wizard step for the LCD firmware, enabled by the LCD load flag alone; each RunUpgrade builds a
// new programmer on the step's transfer and returns whether that attempt succeeded.
wxIMPLEMENT_DYNAMIC_CLASS(CUpgradeLCDQ86Step, CUpgradeStep);

bool CUpgradeLCDQ86Step::IsEnabled() { return m_setup->m_load[COMPONENT_LCD]; }

bool CUpgradeLCDQ86Step::RunUpgrade() {
  CLcdProgrammer programmer(*m_setup, Transfer());
  return programmer.Run();
}

// The same text as the table's LCD row.
wxString CUpgradeLCDQ86Step::LoadingText() const {
  return wxGetTranslation("Loading LCD Firmware...");
}

wxString CUpgradeLCDQ86Step::ModuleName() const { return wxGetTranslation("LCD"); }
