// The file a run's log lines go to, for the wizard and the console loader alike: "log.txt" in
// the working folder, the runs separated by an empty line. While another loader that is
// running writes log.txt (several units programmed side by side from one folder), a run
// writes a file of its own named after its port instead, so their lines never interleave.
#pragma once

#include <wx/ffile.h>
#include <wx/string.h>

#include <memory>
#include <vector>

// Time stamp in front of every line, followed by ": ".
extern const wxChar* const kLogTimestampFormat;
extern const wxChar* const kLogFileName;

// Opens the run's log in folder (empty: the working folder) for appending and keeps it to
// this run until the file is closed; a file that already holds text first gets the CR LF
// that separates the runs. port names the run's own file ("log-ttyUSB0.txt"); without one
// the process id does. Null when no file could be opened: the log then goes to standard
// error.
std::unique_ptr<wxFFile> OpenRunLog(const wxString& port, const wxString& folder = wxString());

// The port the command line in args will name: the value of its last "-com" option; empty
// when there is none.
wxString PortArgument(const std::vector<wxString>& args);
