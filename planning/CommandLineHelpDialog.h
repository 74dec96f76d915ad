// The "Command Line Options" dialog: every option the loader understands, with a line on
// what it does, under a line naming the argument that was not understood. And the error
// box of the command line. The application hands both to the parser at start-up.
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

class CommandLineHelpDialog : public wxDialog {
 public:
  // problem: the line naming what was not understood, empty for a plain request for help.
  explicit CommandLineHelpDialog(wxWindow* parent = nullptr, const wxString& problem = wxString());
};

// Shows the help dialog modally.
void ShowCommandLineHelp(const wxString& problem);
// Shows message in an error box; a line too long for the screen (a deep path) is
// shortened in its middle, so the box and its OK button stay on screen.
void ShowCommandLineError(const wxString& message);

// Lines longer than maxChars keep their start and end around an ellipsis.
wxString ShortenLongLines(const wxString& text, size_t maxChars);
