// The loader's own version and the commit it was built from, for the log and the
// Versions dialog.
#pragma once

#include <wx/string.h>

// "1.0.0"
wxString LoaderVersion();
// The commit, "-modified" when built from changed sources; "unknown" outside git.
wxString LoaderBuildId();
// What the system is: "Linux 6.1.0-18-amd64 x86_64 (Debian GNU/Linux 12 (bookworm)),
// wxWidgets 3.2.2".
wxString PlatformDescription();
