// The command line's help as text, from the option table.
#include "planning/CommandLineHelp.h"

#include <wx/arrstr.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include <cstdio>
#include <utility>

namespace {

// Where the second column starts; a first column wider than this less two spaces stands
// on its own line (help2man reads such a line and an indented one below it as one entry).
constexpr size_t kSecondColumn = 24;
// Option names start two spaces in from the left edge.
constexpr size_t kFirstIndent = 2;

}  // namespace

const char* const kCommandLineHelpHeading =
    wxTRANSLATE("The valid command line options are as follows:");

// Only the first alias is shown: "-h" with aliases "--help -?" gives "-h, --help". The argument
// text is translated, and an empty one adds nothing.
wxString OptionColumn(const OptionText& text, bool withAlias) {
  wxString column = text.name;
  if (withAlias && text.alias != nullptr) column << ", " << wxString(text.alias).BeforeFirst(' ');
  if (*text.argument != '\0') column << ' ' << wxGetTranslation(text.argument);
  return column;
}

// Greedy wrap: each paragraph (split at '\n') fills lines up to kHelpColumns, margin included. A
// word longer than the room left stands alone on a line that overruns. Runs of spaces are dropped,
// and an empty paragraph gives a line of margin only.
wxString WrapText(const wxString& text, size_t indent) {
  const wxString margin(' ', indent);
  wxString wrapped;
  for (const wxString& paragraph : wxSplit(text, '\n', '\0')) {
    wxString line;
    for (const wxString& word : wxSplit(paragraph, ' ', '\0')) {
      if (word.empty()) continue;
      if (!line.empty() && indent + line.length() + 1 + word.length() > kHelpColumns) {
        wrapped << margin << line << '\n';
        line.clear();
      }
      line << (line.empty() ? "" : " ") << word;
    }
    wrapped << margin << line << '\n';
  }
  return wrapped;
}

wxString FormatColumns(const std::vector<std::pair<wxString, wxString>>& rows) {
  wxString text;
  for (const auto& [first, second] : rows) {
    const wxString head = wxString(' ', kFirstIndent) + first;
    wxString body = WrapText(second, kSecondColumn);
    if (head.length() + 2 <= kSecondColumn) {
      body.replace(0, head.length(), head);
    } else {
      text << head << '\n';
    }
    text << body;
  }
  return text;
}

wxString FormatOptions(const std::vector<OptionText>& options) {
  std::vector<std::pair<wxString, wxString>> rows;
  for (const OptionText& option : options) {
    wxString description = wxGetTranslation(option.description);
    // The details follow the description as a paragraph of their own, so they start on a new line.
    if (*option.details != '\0') description << '\n' << wxGetTranslation(option.details);
    rows.emplace_back(OptionColumn(option, true), description);
  }
  return FormatColumns(rows);
}

wxString ExitStatusHeading(HelpFor reader) {
  const wxString heading = _("Exit status");
  // help2man knows no such section: it would make the lines part of the one before.
  return reader == HelpFor::kManual ? "*" + heading + "*\n" : heading + ":\n";
}

wxString FormatExample(const wxString& what, const wxString& command) {
  // The command is not wrapped; it is written whole after a four-space "$ " prompt.
  return WrapText(what, kFirstIndent) + "    $ " + command + "\n";
}

wxString RunFilesSection() {
  // The path is shown literally; the settings entry explains $XDG_DATA_HOME.
  const wxString data = "~/.local/share/q82a-q86-loader/";
  wxString text = _("Files:") + "\n";
  text << FormatColumns({
      {"log.txt", _("In the working folder: every run appends its log, in English.")},
      {"log-<port>.txt",
       _("In the working folder: the log of a run started while another run writes log.txt, "
         "named after its port (log-ttyUSB1.txt).")},
      {data + "history.jsonl",
       _("The run history: one JSON line for every run that reached its summary.")},
      {data + "settings-<model>-<serial>-<time>.txt",
       _("The unit's user settings, saved before its main firmware is loaded and kept until "
         "the unit has confirmed every one of them back. $XDG_DATA_HOME stands for "
         "~/.local/share where it is set.")},
  });
  return text;
}

wxString CommandLineHelpText(const wxString& program, HelpFor reader) {
  wxString text;
  text << _("Usage:") << ' ' << program << ' ' << _("[options]") << "\n"
       << WrapText(_("Finds a Q82A or Q86 unit on a serial port, reads its hardware and "
                     "firmware versions, lets the technician choose the components to load, "
                     "saves the unit's user settings, programs each chosen module and restores "
                     "the settings. Options are not case-sensitive; any other argument shows "
                     "this help and ends the program."),
                   0)
       << "\n"
       << _("Options:") << "\n"
       << FormatOptions(ListedOptions(kCommandLineOptions, kCommandLineOptionCount)) << "\n"
       << _("Examples:") << "\n"
       << FormatExample(_("Load what is older than the loader's, on the unit at /dev/ttyUSB0:"),
                        program + " -com /dev/ttyUSB0")
       << FormatExample(_("Program the LCD from a file, unattended, and end:"),
                        program + " -com /dev/ttyUSB0 -lcd lcd.hex -fast")
       << FormatExample(_("Recover a Q86 found in its boot loader; the wizard asks for its "
                          "hardware:"),
                        program + " -com /dev/ttyUSB0 -model Q86")
       << FormatExample(_("Several units from one folder, one loader for each port; the second "
                          "logs to log-ttyUSB1.txt:"),
                        program + " -com /dev/ttyUSB0 & " + program + " -com /dev/ttyUSB1 &")
       << "\n"
       << RunFilesSection() << "\n"
       << ExitStatusHeading(reader)
       << FormatColumns({
              {"0", _("The wizard was closed; its summary said how the run went.")},
              {"255", _("It ended before its window: the help was shown, an option or file "
                        "could not be used, the licence was declined or there is no display.")},
          });
  return text;
}

void PrintCommandLineHelp(const wxString& program, const wxString& problem) {
  if (!problem.empty()) {
    // The problem goes to stderr first and is flushed, so it appears before the help, which goes
    // to stdout.
    std::fprintf(stderr, "%s\n", static_cast<const char*>(problem.utf8_str()));
    std::fflush(stderr);
  }
  // GetFullName drops the directory, so the usage line names the program the way it is usually
  // typed.
  std::fputs(CommandLineHelpText(wxFileName(program).GetFullName()).utf8_str(), stdout);
  std::fflush(stdout);
}
