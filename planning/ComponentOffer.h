// The firmware components the selected hardware has, with the version the unit reported and
// the version the loader carries for each, and whether loading it is worthwhile. Component
// selection shows these rows; the console loader plans from them.
#pragma once

#include <wx/string.h>

#include "catalogue/BuildInfo.h"

class CUpgradeSetup;

struct ComponentRow {
  bool offered = false;
  const char* name = "";     // untranslated: "Main", "Video MCU", "Lumora/OSD" ...
  wxString detected;         // as the unit reported it; empty when it did not answer
  wxString latest;           // the catalogue's version for the selected build
  bool preselected = false;  // the latest version is newer than, or differs from, the unit's
};

class CComponentOffer {
 public:
  // Reads m_unit and m_selected of setup; run SelectFirmware first so the latest versions
  // are those of the selected build.
  explicit CComponentOffer(const CUpgradeSetup& setup);

  const ComponentRow& Row(int kind) const { return m_rows[kind]; }

 private:
  void Offer(int kind, const char* name, const CUpgradeSetup& setup, int slot);

  ComponentRow m_rows[COMPONENT_COUNT];
};
