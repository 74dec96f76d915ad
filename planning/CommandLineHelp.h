// The options of the command line as the help shows them, in display order, and the same
// help as plain text for a terminal.
#pragma once

#include <wx/string.h>

struct CommandLineOption {
  const char* option;       // untranslated
  const char* description;  // untranslated; "\n" breaks a line
};
extern const CommandLineOption kCommandLineOptions[];
extern const int kCommandLineOptionCount;

// The help's heading text, before the options.
extern const char* const kCommandLineHelpHeading;

// The heading and one line per option, descriptions aligned in a second column; ends with
// a line break.
wxString CommandLineHelpText();
