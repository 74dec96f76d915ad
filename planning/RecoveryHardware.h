// What a unit without working main firmware (found in its boot loader or recovery firmware)
// is recovered as, for both faces: the wizard's hardware page preselects it, the console
// loader takes it when no option names it.
#pragma once

#include <wx/string.h>

class CUpgradeSetup;

// The model: the one "-model" forces, else the one the recovery firmware reports; empty when
// neither says (the boot loader says nothing).
wxString RecoveryModel(const CUpgradeSetup& setup);

// The hardware of the run the history records as having left this unit so (the same port and
// model, its main firmware unfinished): its configuration word, build and DSP board go into
// setup.m_selected, and source says where they came from. False when no such run is recorded
// or its record does not describe a build.
bool RecoveryHardwareFromHistory(CUpgradeSetup& setup, const wxString& model, wxString& source);
