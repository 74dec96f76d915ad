// The command line's help as text: the wizard's option table laid out for a terminal and
// for the manual page, with examples, the files a run writes and the exit statuses; and
// the pieces the console loader's help is made of.
#pragma once

#include <wx/string.h>

#include <vector>

#include "planning/CommandLineOptions.h"

// Widest line of the help on a terminal.
constexpr size_t kHelpColumns = 79;

// Who reads the text: a terminal, or help2man making the manual page from it (which needs
// its sections marked).
enum class HelpFor { kTerminal, kManual };

// The help dialog's heading text, before the options.
extern const char* const kCommandLineHelpHeading;

// The option as the help's first column shows it: its name, its alias where asked for, and
// its translated argument ("-com <port>").
wxString OptionColumn(const OptionText& text, bool withAlias);

// The listed options of a table, in its order.
template <typename Target>
std::vector<OptionText> ListedOptions(const OptionRow<Target>* table, size_t count) {
  std::vector<OptionText> texts;
  for (size_t i = 0; i < count; ++i) {
    if (table[i].text.listed) texts.push_back(table[i].text);
  }
  return texts;
}

// A two-column list (an option or a file name, then what it is) within kHelpColumns: a
// first column too wide for its place stands on a line of its own.
wxString FormatColumns(const std::vector<std::pair<wxString, wxString>>& rows);
// The options as a two-column list: translated descriptions, and their details below them.
wxString FormatOptions(const std::vector<OptionText>& options);
// text wrapped within kHelpColumns, each line indented by indent spaces.
wxString WrapText(const wxString& text, size_t indent);
// The heading of the exit statuses: "Exit status:" for a terminal; for the manual, marked as
// a section of its own.
wxString ExitStatusHeading(HelpFor reader);
// An example: what it does, then the command line.
wxString FormatExample(const wxString& what, const wxString& command);

// The wizard's help for a terminal: usage, options, examples, files and exit statuses.
// program is the name the user typed it by.
wxString CommandLineHelpText(const wxString& program, HelpFor reader = HelpFor::kTerminal);
// The files a run writes, for the help's "Files" section of either program.
wxString RunFilesSection();

// The help for a terminal when the wizard cannot or should not show its dialog: problem
// (when not empty) on standard error, the help on standard output.
void PrintCommandLineHelp(const wxString& program, const wxString& problem);
