// Reading the console loader's own options, and its help.
#include "app/ConsoleOptions.h"

#include <wx/intl.h>
#include <wx/tokenzr.h>

#include <algorithm>
#include <cstring>

#include "app/ConsoleRun.h"
#include "planning/CommandLineHelp.h"

namespace {

struct LoadName {
  const wxChar* name;
  ComponentKind kind;
};

// "video" is the one video module of most units, or the ZP41's microcontroller.
const LoadName kLoadNames[] = {
    {wxT("main"), COMPONENT_MAIN},        {wxT("lcd"), COMPONENT_LCD},
    {wxT("dsp"), COMPONENT_DSP},          {wxT("video"), COMPONENT_VIDEO1},
    {wxT("video-mcu"), COMPONENT_VIDEO1}, {wxT("video-vxp"), COMPONENT_VIDEO2},
    {wxT("lumora"), COMPONENT_LUMORA},
};

// How the messages about -load name its modules.
const char* const kLoadNameList =
    "the modules are main, lcd, dsp, video, video-mcu, video-vxp and lumora.";

bool ParseLoad(const wxString& list, ConsoleOptions& options, wxString& problem) {
  options.loadGiven = true;
  options.loadText = list;
  // An empty list would load nothing and end as if the unit were up to date.
  if (list.Strip(wxString::both).empty()) {
    problem = wxString::Format("-load \"%s\" names no module; %s", list, kLoadNameList);
    return false;
  }
  wxStringTokenizer names(list.Lower(), wxT(","), wxTOKEN_RET_EMPTY_ALL);
  while (names.HasMoreTokens()) {
    const wxString name = names.GetNextToken().Strip(wxString::both);
    bool known = false;
    for (const LoadName& entry : kLoadNames) {
      if (name == entry.name) {
        options.load[entry.kind] = true;
        known = true;
      }
    }
    if (!known) {
      problem =
          wxString::Format("The module \"%s\" in -load is not known; %s", name, kLoadNameList);
      return false;
    }
  }
  return true;
}

bool ParseErrorPolicy(const wxString& text, ErrorPolicy& policy, wxString& problem) {
  const wxString lower = text.Lower();
  long retries = 0;
  if (lower == wxT("cancel")) {
    policy = {ErrorPolicy::kCancel, 0};
  } else if (lower == wxT("skip")) {
    policy = {ErrorPolicy::kSkip, 0};
  } else if (lower.StartsWith(wxT("retry:")) && lower.Mid(6).ToLong(&retries) && retries >= 0 &&
             retries <= 1000) {
    policy = {ErrorPolicy::kRetry, static_cast<int>(retries)};
  } else {
    problem = wxString::Format(
        "The answer \"%s\" for -on-error is not understood; give retry:N, skip or cancel.", text);
    return false;
  }
  return true;
}

bool ParseYesNo(const wxString& option, const wxString& text, bool& value, wxString& problem) {
  const wxString lower = text.Lower();
  if (lower == wxT("yes") || lower == wxT("no")) {
    value = lower == wxT("yes");
    return true;
  }
  problem =
      wxString::Format("The answer \"%s\" for %s is not understood; give yes or no.", text, option);
  return false;
}

bool ParseConfigWord(const wxString& text, ConsoleOptions& options, wxString& problem) {
  CBuildInfo word;
  if (!word.ParseConfig(text)) {
    problem = wxString::Format(
        "The configuration word \"%s\" for -config is not 8 hexadecimal digits.", text);
    return false;
  }
  options.configGiven = true;
  options.config = word.m_config;
  return true;
}

// A choice as the hardware page names it, without its spaces and in any case: "ZP25e",
// "dq86", "rev2".
wxString ChoiceKey(const wxString& name) {
  wxString key = name.Lower();
  key.Replace(" ", "");
  return key;
}

// Each name is an entry of the hardware page's video, DSP or stereo audio list.
bool ParseHardware(const wxString& list, ConsoleOptions& options, wxString& problem) {
  static const int kLists[] = {CHOICE_VIDEO, CHOICE_DSP, CHOICE_STEREO_AUDIO};
  options.hardwareGiven = true;
  wxStringTokenizer names(list, wxT(","), wxTOKEN_RET_EMPTY_ALL);
  while (names.HasMoreTokens()) {
    const wxString name = names.GetNextToken().Strip(wxString::both);
    bool known = false;
    for (const int choiceList : kLists) {
      for (int entry = 0; entry < CBuildInfo::GetChoiceCount(choiceList) && !known; ++entry) {
        if (ChoiceKey(name) != ChoiceKey(CBuildInfo::GetChoiceName(choiceList, entry))) continue;
        if (options.hardware[choiceList] >= 0) {
          problem = wxString::Format("-hardware %s names two boards of one kind.", list);
          return false;
        }
        options.hardware[choiceList] = entry;
        known = true;
      }
    }
    if (!known) {
      problem = wxString::Format(
          "The hardware \"%s\" in -hardware is not known; name the video board (ZP21, ZP23, "
          "ZP25, ZP25e, HV9, ZP41, ZP61 or ZP63), the DSP board (Q82A or DQ86) and the stereo "
          "audio board (Rev1, Rev2 or Rev3).",
          name);
      return false;
    }
  }
  return true;
}

}  // namespace

bool ExtractConsoleOptions(std::vector<wxString>& args, ConsoleOptions& options,
                           wxString& problem) {
  std::vector<wxString> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    const wxString option = args[i].Lower();
    const bool hasValue = i + 1 < args.size();
    if (option == wxT("--help") || option == wxT("-h") || option == wxT("-?")) {
      options.help = true;
    } else if (option == wxT("--version")) {
      options.version = true;
    } else if (option == wxT("-list-ports")) {
      options.listPorts = true;
    } else if (option == wxT("-dry-run") || option == wxT("-quiet")) {
      (option == wxT("-quiet") ? options.quiet : options.dryRun) = true;
      options.written << (options.written.empty() ? "" : " ") << args[i];
    } else if (option == wxT("-load") || option == wxT("-on-error") ||
               option == wxT("-lumora-start") || option == wxT("-restore-backup") ||
               option == wxT("-config") || option == wxT("-hardware")) {
      if (!hasValue) {
        problem = wxString::Format("The option \"%s\" needs a value after it.", args[i]);
        return false;
      }
      const wxString& value = args[++i];
      options.written << (options.written.empty() ? "" : " ") << args[i - 1] << ' ' << value;
      const bool ok = option == wxT("-load") ? ParseLoad(value, options, problem)
                      : option == wxT("-on-error")
                          ? ParseErrorPolicy(value, options.onError, problem)
                      : option == wxT("-lumora-start")
                          ? ParseYesNo(args[i - 1], value, options.lumoraStart, problem)
                      : option == wxT("-config") ? ParseConfigWord(value, options, problem)
                      : option == wxT("-hardware")
                          ? ParseHardware(value, options, problem)
                          : ParseYesNo(args[i - 1], value, options.restoreBackup, problem);
      if (!ok) return false;
    } else {
      rest.push_back(args[i]);
    }
  }
  args = rest;
  return true;
}

namespace {

// The console's own options as the help lists them; "\n" breaks a description.
const CommandLineOption kConsoleOptions[] = {
    {"-dry-run",
     "Print the plan (unit, versions, what would be loaded and why)\nand load nothing."},
    {"-load <list>",
     "Load these modules, comma-separated: main, lcd, dsp,\nvideo (or video-mcu), video-vxp, "
     "lumora."},
    {"-on-error retry:N|skip|cancel",
     "After a failed module, without a terminal to ask: retry it\nup to N times (then stop), go "
     "on with the next module, or\nstop [cancel]."},
    {"-lumora-start yes|no", "Start the Lumora/OSD upgrade without a terminal to ask [yes]."},
    {"-restore-backup yes|no",
     "Restore user settings an earlier interrupted run saved,\nwithout a terminal to ask [no]."},
    {"-config <word>",
     "A unit without working main firmware: the hardware\nconfiguration word (8 hexadecimal "
     "digits) to write into\nits main firmware, as a run in normal operation logs it\n"
     "(\"hardware config\")."},
    {"-hardware <list>",
     "A unit without working main firmware: its boards, comma-\nseparated: the video board "
     "(ZP21, ZP23, ZP25, ZP25e, HV9,\nZP41, ZP61, ZP63), the DSP board (Q82A, DQ86) and the\n"
     "stereo audio board (Rev1, Rev2, Rev3). With -config, only\nthe video board, where the "
     "word does not tell it."},
    {"-quiet", "Print only errors and the summary (the log has the rest)."},
    {"-list-ports",
     "Print the serial ports, one a line with its adapter's\ndescription, and load nothing."},
    {"--help", "Show this help."},
    {"--version", "Show the program's version."},
};

}  // namespace

wxString ConsoleHelpText() {
  // The descriptions line up with those of the shared options above them.
  size_t width = 0;
  for (int i = 0; i < kCommandLineOptionCount; ++i) {
    width = std::max(width, wxGetTranslation(kCommandLineOptions[i].option).length());
  }
  for (const CommandLineOption& row : kConsoleOptions) {
    width = std::max(width, wxString(row.option).length());
  }
  const wxString indent(' ', width + 4);
  wxString text =
      "usage: loader-cli [options]\n"
      "Finds the unit (or uses -com), reads its versions and loads the modules whose firmware\n"
      "is older than the loader's, or those named with -load; with file options, those files.\n"
      "\n";
  text << CommandLineHelpText() << "\nOptions of loader-cli:\n";
  for (const CommandLineOption& row : kConsoleOptions) {
    wxString description = row.description;
    description.Replace("\n", "\n" + indent);
    text << "  " << wxString(row.option).Pad(width + 2 - strlen(row.option)) << description << "\n";
  }
  text << "\n"
          "Questions are asked on the terminal when standard input is one; otherwise the\n"
          "options above answer them. Ctrl-C stops between blocks and says how to recover.\n"
          "A unit without working main firmware gets the configuration word of -config or\n"
          "-hardware, else that of the run history's newest run on the same port that found\n"
          "the same model in normal operation and left its main firmware unfinished. Once\n"
          "that is in, the unit is read again and the run goes on in normal operation.\n"
          "A closed terminal (a dropped remote session) stops a run the same way, and the\n"
          "log says so; started under nohup, a run goes on to its end without its terminal.\n"
          "\n"
          "Exit status:\n";
  text << wxString::Format("  %d  every selected module was programmed (or nothing needed it)\n",
                           kExitOk)
       << wxString::Format("  %d  a module failed or was not programmed, or user settings were\n"
                           "     left unrestored (the summary says where they are kept)\n",
                           kExitModuleFailed)
       << wxString::Format("  %d  no unit was found\n", kExitNoUnit)
       << wxString::Format("  %d  bad input: an option, a file or a missing -model\n",
                           kExitBadInput)
       << wxString::Format("  %d  cancelled (Ctrl-C, or the terminal closed)\n", kExitCancelled);
  return text;
}
