// What the console loader refuses before it sends the unit anything: a "-com" port that is
// no serial device or cannot be had now, and a list of modules with nothing to load. A
// script gets one line and an exit status at once instead of a search that cannot succeed.
#pragma once

#include <wx/string.h>

#include "app/ConsoleOptions.h"

class CUpgradeSetup;

// Opens the port "-com" names and closes it again, without a byte sent. kExitOk when it
// can be used; otherwise the exit status and, in problem, what is wrong, naming the port:
// one line and kExitBadInput when it is no serial device (missing, a file, a folder,
// /dev/null); for a bare name, which is looked up under /dev, also what the same name is
// in the current folder when it is there. A port that is busy or that this user may not
// open gives kExitNoUnit and, after that line, what to do about it.
int CheckForcedPort(const wxString& portName, wxString& problem);

// Why the modules the command line names cannot be loaded, in one line; empty when they
// can: "-load" with file options, "-zp61" whose files are all "NULL" or missing.
wxString ModuleListProblem(const CUpgradeSetup& setup, const ConsoleOptions& options);
