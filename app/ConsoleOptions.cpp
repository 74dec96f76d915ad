// Reading the console loader's own options, and its help.
#include "app/ConsoleOptions.h"

#include <wx/intl.h>
#include <wx/tokenzr.h>

#include <iterator>

#include "app/ConsoleRun.h"
#include "planning/CommandLineHelp.h"
#include "planning/CommandLineOptions.h"

namespace {

// One word that -load accepts and the module it selects; several words may name the same kind, as
// "video" and "video-mcu" do.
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

// Marks -load as given and keeps the list as written before checking it, so both stay set even
// when the list is then refused; each accepted name turns on options.load for its kind, and a name
// given twice simply sets it again.
bool ParseLoad(const wxString& list, ConsoleOptions& options, wxString& problem) {
  options.loadGiven = true;
  options.loadText = list;
  // An empty list would load nothing and end as if the unit were up to date.
  if (list.Strip(wxString::both).empty()) {
    problem = wxString::Format("-load \"%s\" names no module; %s", list, kLoadNameList);
    return false;
  }
  // Lower case lets "Main,LCD" match. Empty tokens are kept, so "main,,lcd" or a trailing comma
  // gives an empty name that matches no entry and fails as unknown. Example: "Main, lcd" splits
  // into "main" and " lcd", which is stripped to "lcd", and the two set the main and LCD entries.
  wxStringTokenizer names(list.Lower(), wxT(","), wxTOKEN_RET_EMPTY_ALL);
  while (names.HasMoreTokens()) {
    const wxString name = names.GetNextToken().Strip(wxString::both);
    bool known = false;
    for (const LoadName& entry : kLoadNames) {
      // The table is scanned to its end with no break, so both "video" and "video-mcu" set
      // COMPONENT_VIDEO1.
      if (name == entry.name) {
        options.load[entry.kind] = true;
        known = true;
      }
    }
    // The first unknown name ends parsing; the entries set by earlier names of the list stay set
    // in options.
    if (!known) {
      problem =
          wxString::Format("The module \"%s\" in -load is not known; %s", name, kLoadNameList);
      return false;
    }
  }
  return true;
}

// Accepts cancel, skip or retry:N in any case. On failure, policy is left as it was and problem
// quotes the text as typed.
bool ParseErrorPolicy(const wxString& text, ErrorPolicy& policy, wxString& problem) {
  const wxString lower = text.Lower();
  long retries = 0;
  if (lower == wxT("cancel")) {
    policy = {ErrorPolicy::kCancel, 0};
  } else if (lower == wxT("skip")) {
    policy = {ErrorPolicy::kSkip, 0};
  } else if (lower.StartsWith(wxT("retry:")) && lower.Mid(6).ToLong(&retries) && retries >= 0 &&
             retries <= 1000) {
    // "retry:3" gives Mid(6) = "3" and a policy of three retries. "retry:", "retry:x", "retry:-1"
    // and "retry:1001" fail either ToLong or the range check, and that check keeps the count
    // within int.
    policy = {ErrorPolicy::kRetry, static_cast<int>(retries)};
  } else {
    problem = wxString::Format(
        "The answer \"%s\" for -on-error is not understood; give retry:N, skip or cancel.", text);
    return false;
  }
  return true;
}

// Takes only "yes" or "no", in any case; value is written only when the text is one of them.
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

// configGiven and config change only after ParseConfig has accepted the word, so a refused word
// leaves both as they were.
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
  // "ZP 25e" and "zp25e" both give "zp25e", so a typed name and the hardware page's name compare
  // equal.
  wxString key = name.Lower();
  key.Replace(" ", "");
  return key;
}

// Each name is an entry of the hardware page's video, DSP or stereo audio list.
bool ParseHardware(const wxString& list, ConsoleOptions& options, wxString& problem) {
  // Each name is looked up in the video list first, then the DSP list, then the stereo audio list.
  static const int kLists[] = {CHOICE_VIDEO, CHOICE_DSP, CHOICE_STEREO_AUDIO};
  // Set before any name is checked, so it stays set when the list is refused.
  options.hardwareGiven = true;
  // Unlike in -load, the list is not lowered here; ChoiceKey lowers both sides of each comparison
  // instead.
  wxStringTokenizer names(list, wxT(","), wxTOKEN_RET_EMPTY_ALL);
  while (names.HasMoreTokens()) {
    const wxString name = names.GetNextToken().Strip(wxString::both);
    bool known = false;
    for (const int choiceList : kLists) {
      // Once a name matches, known stops this loop and keeps the loops of later lists from running
      // any entry, so a name takes at most one entry, the first in list order.
      for (int entry = 0; entry < CBuildInfo::GetChoiceCount(choiceList) && !known; ++entry) {
        if (ChoiceKey(name) != ChoiceKey(CBuildInfo::GetChoiceName(choiceList, entry))) continue;
        // A list already holding an entry (0 or above) means an earlier name chose a board of that
        // kind. "ZP21, ZP25" fails at "ZP25", while "ZP25e, DQ86, Rev2" fills all three lists.
        if (options.hardware[choiceList] >= 0) {
          problem = wxString::Format("-hardware %s names two boards of one kind.", list);
          return false;
        }
        // Only the entry's index is stored, not the name as typed.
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

using Values = std::vector<wxString>;

// Turns a parser's success or failure into the row result the option table expects.
OptionResult Result(bool ok) { return ok ? OptionResult::kApplied : OptionResult::kFailed; }

// A flag option takes no value; its handler only records the flag.
OptionResult DryRun(ConsoleOptions& o, const Values&, wxString&) {
  o.dryRun = true;
  return OptionResult::kApplied;
}
// Runs only after TakeOptionValues has taken the row's one value, which is in v[0].
OptionResult Load(ConsoleOptions& o, const Values& v, wxString& problem) {
  return Result(ParseLoad(v[0], o, problem));
}
OptionResult OnError(ConsoleOptions& o, const Values& v, wxString& problem) {
  return Result(ParseErrorPolicy(v[0], o.onError, problem));
}
OptionResult LumoraStart(ConsoleOptions& o, const Values& v, wxString& problem) {
  return Result(ParseYesNo("-lumora-start", v[0], o.lumoraStart, problem));
}
OptionResult RestoreBackup(ConsoleOptions& o, const Values& v, wxString& problem) {
  return Result(ParseYesNo("-restore-backup", v[0], o.restoreBackup, problem));
}
OptionResult Config(ConsoleOptions& o, const Values& v, wxString& problem) {
  return Result(ParseConfigWord(v[0], o, problem));
}
OptionResult Hardware(ConsoleOptions& o, const Values& v, wxString& problem) {
  return Result(ParseHardware(v[0], o, problem));
}
// Records only the request; ExtractConsoleOptions leaves --version out of options.written.
OptionResult Version(ConsoleOptions& o, const Values&, wxString&) {
  o.version = true;
  return OptionResult::kApplied;
}
OptionResult Quiet(ConsoleOptions& o, const Values&, wxString&) {
  o.quiet = true;
  return OptionResult::kApplied;
}
OptionResult ListPorts(ConsoleOptions& o, const Values&, wxString&) {
  o.listPorts = true;
  return OptionResult::kApplied;
}

// The console loader's own options, after the wizard's in its help. Its texts are English,
// as the console loader's are.
const OptionRow<ConsoleOptions> kConsoleOptions[] = {
    {{"-dry-run", nullptr, "",
      "Print the plan (unit, versions, what would be loaded and why) and load nothing.", "",
      OptionValues::kNone, true},
     DryRun},
    {{"-load", nullptr, "<list>",
      "Load these modules, comma-separated: main, lcd, dsp, video (or video-mcu), video-vxp, "
      "lumora.",
      "", OptionValues::kOne, true},
     Load},
    {{"-on-error", nullptr, "retry:N|skip|cancel",
      "After a failed module, without a terminal to ask: retry it up to N times (then stop), "
      "go on with the next module, or stop [cancel].",
      "", OptionValues::kOne, true},
     OnError},
    {{"-lumora-start", nullptr, "yes|no",
      "Start the Lumora/OSD upgrade without a terminal to ask [yes].", "", OptionValues::kOne,
      true},
     LumoraStart},
    {{"-restore-backup", nullptr, "yes|no",
      "Restore user settings an earlier interrupted run saved, without a terminal to ask [no].",
      "", OptionValues::kOne, true},
     RestoreBackup},
    {{"-config", nullptr, "<word>",
      "A unit without working main firmware: the hardware configuration word (8 hexadecimal "
      "digits) to write into its main firmware, as a run in normal operation logs it "
      "(\"hardware config\").",
      "", OptionValues::kOne, true},
     Config},
    {{"-hardware", nullptr, "<list>",
      "A unit without working main firmware: its boards, comma-separated: the video board "
      "(ZP21, ZP23, ZP25, ZP25e, HV9, ZP41, ZP61, ZP63), the DSP board (Q82A, DQ86) and the "
      "stereo audio board (Rev1, Rev2, Rev3). With -config, only the video board, where the "
      "word does not tell it.",
      "", OptionValues::kOne, true},
     Hardware},
    {{"-quiet", nullptr, "", "Print only errors and the summary (the log has the rest).", "",
      OptionValues::kNone, true},
     Quiet},
    {{"-list-ports", nullptr, "",
      "Print the serial ports, one a line with its adapter's description, and load nothing.",
      "", OptionValues::kNone, true},
     ListPorts},
    {{"--version", nullptr, "", "Show the program's version.", "", OptionValues::kNone, true},
     Version},
};

}  // namespace

// Takes this loader's own options out of args and leaves the remaining words, in their order and
// as typed, for the shared parser. Options are matched in lower case, so "-DRY-RUN" works, while
// options.written keeps each one as typed. On failure, args stays untouched and problem says why.
bool ExtractConsoleOptions(std::vector<wxString>& args, ConsoleOptions& options,
                           wxString& problem) {
  std::vector<wxString> rest;
  size_t next = 0;
  while (next < args.size()) {
    const size_t at = next;
    const wxString option = args[next++].Lower();
    // A help request only sets the flag and is kept out of rest; parsing goes on, so a bad option
    // after it still fails.
    if (IsHelpRequest(option)) {
      options.help = true;
      continue;
    }
    const OptionRow<ConsoleOptions>* row =
        FindOption(kConsoleOptions, std::size(kConsoleOptions), option);
    // A word this table does not know, whether a shared option or its value, goes to rest
    // unchanged.
    if (row == nullptr) {
      rest.push_back(args[at]);
      continue;
    }
    std::vector<wxString> values;
    // TakeOptionValues moves next past the values it takes, so they are not read again as options.
    if (!TakeOptionValues(row->text, args, next, values)) {
      problem = wxString::Format("The option \"%s\" needs a value after it.", args[at]);
      return false;
    }
    // The first refused option ends extraction, with problem as its parser wrote it.
    if (row->apply(options, values, problem) != OptionResult::kApplied) return false;
    if (row->apply == Version) continue;
    // Example: "-dry-run" then "-on-error retry:2" give written "-dry-run -on-error retry:2", with
    // a space between parts and none before the first.
    options.written << (options.written.empty() ? "" : " ") << args[at];
    for (const wxString& value : values) options.written << ' ' << value;
  }
  // args is replaced with the unclaimed words only when every option was applied.
  args = rest;
  return true;
}

// The shared options are listed first and the console's own after them, formatted together in one
// block. reader chooses only the heading of the exit status table. The status numbers printed come
// from the same kExit constants that RunConsole returns.
wxString ConsoleHelpText(const wxString& program, HelpFor reader) {
  std::vector<OptionText> options = ListedOptions(kCommandLineOptions, kCommandLineOptionCount);
  for (const OptionText& own : ListedOptions(kConsoleOptions, std::size(kConsoleOptions))) {
    options.push_back(own);
  }
  // A sample port, put after the program name in every example command line.
  const wxString unit = " -com /dev/ttyUSB0";
  wxString text;
  text << "Usage: " << program << " [options]\n"
       << WrapText("Finds a Q82A or Q86 unit on a serial port (or uses the one given with "
                   "-com), reads its hardware and firmware versions, prints them and loads the "
                   "modules whose firmware is older than the loader's, or those named with "
                   "-load; with the file options, those files. The unit's user settings are "
                   "saved before its main firmware is loaded and restored after it. It needs "
                   "no desktop. Options are not case-sensitive.",
                   0)
       << "\nOptions:\n"
       << FormatOptions(options) << "\n"
       << WrapText("Questions are asked on the terminal when standard input is one; otherwise "
                   "the options above answer them. Ctrl-C stops between blocks and says how to "
                   "recover. A unit without working main firmware gets the configuration word "
                   "of -config or -hardware, else that of the run history's newest run on the "
                   "same port that found the same model in normal operation and left its main "
                   "firmware unfinished. Once that is in, the unit is read again and the run "
                   "goes on in normal operation. A closed terminal (a dropped remote session) "
                   "stops a run the same way, and the log says so; started under nohup, a run "
                   "goes on to its end without its terminal.",
                   0)
       << "\nExamples:\n"
       << FormatExample("Show the unit's versions and what would be loaded:",
                        program + unit + " -dry-run")
       << FormatExample("Load what is outdated; a failed module is tried twice more:",
                        program + unit + " -on-error retry:2")
       << FormatExample("Load one module from a file (here the LCD), without the settings "
                        "save:",
                        program + unit + " -lcd lcd.hex -fast")
       << FormatExample("Recover a Q86 found in its boot loader, with the configuration word an "
                        "earlier run logged (\"hardware config\"):",
                        program + unit + " -model Q86 -config 20000001")
       << FormatExample("Several units from one folder, one run for each port; every run but "
                        "the first logs to log-<port>.txt:",
                        "for p in USB0 USB1; do " + program + " -com /dev/tty$p & done; wait")
       << "\n"
       << RunFilesSection() << "\n"
       << ExitStatusHeading(reader)
       << FormatColumns({
              {wxString::Format("%d", kExitOk),
               "Every selected module was programmed (or nothing needed it)."},
              {wxString::Format("%d", kExitModuleFailed),
               "A module failed or was not programmed, or user settings were left unrestored "
               "(the summary says where they are kept)."},
              {wxString::Format("%d", kExitNoUnit),
               "No unit was found. Also when the port could not be opened: busy (another "
               "program has it open) or not permitted (the user is not in the group that owns "
               "it, often dialout); the error says which."},
              {wxString::Format("%d", kExitBadInput),
               "Bad input, before anything is sent: an option, a file, a missing -model, a "
               "port that does not exist or is no serial device, or a network port address "
               "that cannot be one."},
              {wxString::Format("%d", kExitCancelled),
               "Cancelled (Ctrl-C, or the terminal closed)."},
          })
       << WrapText("The run's record (-report, history.jsonl) has the status as exit_status "
                   "and the outcome in words: programmed, failed, no unit, bad input or "
                   "cancelled.",
                   0);
  return text;
}
