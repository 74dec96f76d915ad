// The command line of CUpgradeSetup: its table of options (forced model and port, and the
// image files that replace the built-in firmware in program-from-file mode) and the walk
// that applies them.
#include <wx/arrstr.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <climits>
#include <iterator>

#include "planning/CommandLineOptions.h"
#include "planning/UpgradeSetup.h"

namespace {

// TakeOptionValues stops taking values at any argument starting with "-". A file name starting
// with "-" therefore cannot be given, except "-" alone for -report.
bool IsOption(const wxString& arg) { return arg.StartsWith(wxT("-")); }

// The names are joined with ", " in table order, for the unknown-model line in ShowHelp.
wxString ModelList() {
  wxString list;
  for (int i = 0; i < CBuildInfo::GetChoiceCount(CHOICE_MODEL); ++i) {
    list << (i ? ", " : "") << CBuildInfo::GetChoiceName(CHOICE_MODEL, i);
  }
  return list;
}

// The comparison ignores case; Model then stores the name upper-cased, so "q86" becomes "Q86".
bool IsKnownModel(const wxString& name) {
  for (int i = 0; i < CBuildInfo::GetChoiceCount(CHOICE_MODEL); ++i) {
    if (name.IsSameAs(CBuildInfo::GetChoiceName(CHOICE_MODEL, i), false)) return true;
  }
  return false;
}

using Values = std::vector<wxString>;

// Logs logLine and gives message as the problem.
OptionResult Refuse(const wxString& logLine, const wxString& message, wxString& problem) {
  // The log gets the English line and the user gets the translated message, as with ShowHelp's
  // lines.
  wxLogMessage("%s", logLine);
  problem = message;
  return OptionResult::kFailed;
}

// Image index of data from path; on failure the loader's own text is the problem (it has
// logged its line).
bool LoadImage(CUpgradeData& data, const wxString& path, int index, wxString& problem) {
  if (data.LoadFromFile(path, index)) return true;
  problem = data.GetLoadError();
  return false;
}

// Marks the component for loading and switches the run to program-from-file mode.
void FromFile(CUpgradeSetup& setup, int component) {
  setup.m_load[component] = true;
  setup.m_fromFile = true;
}

// An option whose one file is image 0 of data. A choice set before a failure does not
// matter: the program ends then.
OptionResult LoadOnly(CUpgradeSetup& setup, CUpgradeData& data, int component, const Values& v,
                      wxString& problem) {
  // v[0] always exists: every row that uses LoadOnly takes exactly one value, and TakeOptionValues
  // has refused a missing one.
  if (!LoadImage(data, v[0], 0, problem)) return OptionResult::kFailed;
  FromFile(setup, component);
  return OptionResult::kApplied;
}

// kHelp is not kApplied, so ParseCommandLine shows the help and returns false.
OptionResult Help(CUpgradeSetup&, const Values&, wxString&) { return OptionResult::kHelp; }

// One instantiation per boolean member gives -auto, -log-settings and -fast each an apply function
// without a body of its own.
template <bool CUpgradeSetup::*Flag>
OptionResult SetFlag(CUpgradeSetup& s, const Values&, wxString&) {
  s.*Flag = true;
  return OptionResult::kApplied;
}

OptionResult Model(CUpgradeSetup& s, const Values& v, wxString&) {
  // kUnknown rather than kFailed sends the walk to ShowHelp, which names the refused model and
  // lists the known ones.
  if (!IsKnownModel(v[0])) return OptionResult::kUnknown;
  s.m_forcedModel = v[0].Upper();
  return OptionResult::kApplied;
}

OptionResult Port(CUpgradeSetup& s, const Values& v, wxString&) {
  // Device paths here are case-sensitive, so the port name stays as written. It is the
  // chosen port from the start: the port step is not shown.
  s.m_forcedPort = v[0];
  // m_portName is set as well, because the port step, whose GetNextStep would otherwise set it, is
  // skipped while m_forcedPort is non-empty.
  s.m_portName = v[0];
  return OptionResult::kApplied;
}

OptionResult Mcu(CUpgradeSetup& s, const Values& v, wxString& problem) {
  if (!LoadImage(s.m_mcu, v[0], 0, problem)) return OptionResult::kFailed;
  if (v.size() > 1) {
    const wxString& config = v[1];
    // On success the parsed word in m_selected.m_config is written into the loaded image, so the
    // image is loaded before the config is checked.
    if (!s.m_selected.ParseConfig(config)) {
      return Refuse(wxString::Format("invalid video configuration: %s", config),
                    wxString::Format(_("The video configuration \"%s\" is not 8 hexadecimal "
                                       "digits."),
                                     config),
                    problem);
    }
    s.m_mcu.SetHardwareConfig(s.m_selected.m_config);
  } else {
    // Without a config word, the unit's own word is to be kept.
    s.m_preserveConfig = true;
  }
  FromFile(s, COMPONENT_MAIN);
  return OptionResult::kApplied;
}

OptionResult Pages(CUpgradeSetup& s, const Values& v, wxString& problem) {
  // A typo must not turn into 0 pages, which would cut the main firmware short.
  const wxString& text = v[0];
  long pages = 0;
  // A negative number is accepted and changes nothing.
  const size_t firstDigit = text.StartsWith(wxT("-")) ? 1 : 0;
  // ToLong alone would accept leading blanks or "+"; the digit check refuses them. Also refused:
  // "", "-" and trailing junk. Long may be wider than int, hence the range test. Example: "-3"
  // passes with firstDigit 1; "1x" fails in ToLong; "+5" fails.
  if (text.length() <= firstDigit || !text.IsAscii() || !wxIsdigit(text[firstDigit]) ||
      !text.ToLong(&pages) || pages > INT_MAX || pages < INT_MIN) {
    return Refuse(wxString::Format("invalid pages value: %s", text),
                  wxString::Format(_("The pages value \"%s\" is not a whole number."), text),
                  problem);
  }
  s.m_pages = static_cast<int>(pages);
  return OptionResult::kApplied;
}

OptionResult Lcd(CUpgradeSetup& s, const Values& v, wxString& problem) {
  return LoadOnly(s, s.m_lcd, COMPONENT_LCD, v, problem);
}

// The master file is image 0 and the optional slave file image 1; the loop stops at the first file
// that fails to load.
OptionResult Dsp(CUpgradeSetup& s, const Values& v, wxString& problem) {
  for (size_t i = 0; i < v.size(); ++i) {
    if (!LoadImage(s.m_dsp, v[i], int(i), problem)) return OptionResult::kFailed;
  }
  // The count is checked after both loads: by the refusal's own text, a "NULL" master with no
  // slave file leaves no image.
  if (s.m_dsp.GetImageCount() == 0) {
    return Refuse("dsp option loads no image",
                  _("The DSP option names no file to load: the master file is \"NULL\" and no "
                    "slave file is given."),
                  problem);
  }
  FromFile(s, COMPONENT_DSP);
  return OptionResult::kApplied;
}

OptionResult Dq34(CUpgradeSetup& s, const Values& v, wxString& problem) {
  // Loading a DQ34 file also sets the DSP choice, so the file's board is the one programmed.
  s.m_selected.m_choice[CHOICE_DSP] = DSP_DQ86;
  return LoadOnly(s, s.m_dq34, COMPONENT_DSP, v, problem);
}

// -zp21, -zp27 and -zp41-mcu each set the video choice and load one file into their own loader,
// all as COMPONENT_VIDEO1.
OptionResult Zp21(CUpgradeSetup& s, const Values& v, wxString& problem) {
  s.m_selected.m_choice[CHOICE_VIDEO] = VIDEO_ZP21;
  return LoadOnly(s, s.m_lw82, COMPONENT_VIDEO1, v, problem);
}

OptionResult Zp27(CUpgradeSetup& s, const Values& v, wxString& problem) {
  s.m_selected.m_choice[CHOICE_VIDEO] = VIDEO_HV9;
  return LoadOnly(s, s.m_lw82r, COMPONENT_VIDEO1, v, problem);
}

OptionResult Zp41Mcu(CUpgradeSetup& s, const Values& v, wxString& problem) {
  s.m_selected.m_choice[CHOICE_VIDEO] = VIDEO_ZP41;
  return LoadOnly(s, s.m_vxp1, COMPONENT_VIDEO1, v, problem);
}

OptionResult Zp41Vxp(CUpgradeSetup& s, const Values& v, wxString& problem) {
  // The serial and the parallel flash image; their device drivers stay the built-in ones.
  constexpr int kSerialFlashImage = 1;
  constexpr int kParallelFlashImage = 3;
  // The || stops at the first failure, so the parallel file is not read when the serial one fails.
  if (!LoadImage(s.m_vxp2, v[0], kSerialFlashImage, problem) ||
      !LoadImage(s.m_vxp2, v[1], kParallelFlashImage, problem)) {
    return OptionResult::kFailed;
  }
  // Unlike the single-file options, the video choice is set only once both files have loaded.
  s.m_selected.m_choice[CHOICE_VIDEO] = VIDEO_ZP41;
  FromFile(s, COMPONENT_VIDEO2);
  return OptionResult::kApplied;
}

OptionResult Zp61(CUpgradeSetup& s, const Values& v, wxString& problem) {
  // File i becomes image i, in the order written; kSomeUpToOption guarantees at least one file.
  for (size_t index = 0; index < v.size(); ++index) {
    const wxString& path = v[index];
    // A surplus file is refused before anything is read from it.
    if (index >= size_t(CUpgradeDataZP61::kImageCount)) {
      return Refuse(wxString::Format("too many files for zp61: %s", path),
                    wxString::Format(_("The ZP61 option takes at most %d files; \"%s\" is one "
                                       "too many."),
                                     CUpgradeDataZP61::kImageCount, path),
                    problem);
    }
    if (!LoadImage(s.m_zp61, path, int(index), problem)) return OptionResult::kFailed;
  }
  s.m_selected.m_choice[CHOICE_VIDEO] = VIDEO_ZP61;
  FromFile(s, COMPONENT_VIDEO1);
  return OptionResult::kApplied;
}

// No file is read: only the component is marked and program-from-file mode is set.
OptionResult Lumora(CUpgradeSetup& s, const Values&, wxString&) {
  FromFile(s, COMPONENT_LUMORA);
  return OptionResult::kApplied;
}

OptionResult Report(CUpgradeSetup& s, const Values& v, wxString&) {
  // Not checked here: a file that cannot be written is reported once the run has ended.
  s.m_reportPath = v[0];
  return OptionResult::kApplied;
}

}  // namespace

// In the help's order. "-h" is no option of the wizard's own: like any argument it does not
// know, it opens the help, here without a line saying what was wrong.
const OptionRow<CUpgradeSetup> kCommandLineOptions[] = {
    {{"-h", "--help -?", "", wxTRANSLATE("Show this help screen."), "", OptionValues::kNone, true},
     Help},
    {{"-auto", nullptr, "", wxTRANSLATE("Attempt to perform steps automatically."), "",
      OptionValues::kNone, true},
     SetFlag<&CUpgradeSetup::m_auto>},
    {{"-model", nullptr, wxTRANSLATE("<model>"),
      wxTRANSLATE("Force specific model bypassing auto detect."),
      wxTRANSLATE("Q82A or Q86. A unit in its boot loader cannot say which it is."),
      OptionValues::kOne, true},
     Model},
    {{"-com", nullptr, wxTRANSLATE("<port>"), wxTRANSLATE("Specify COM port to use."),
      wxTRANSLATE("A serial device such as /dev/ttyUSB0 (COM3 on Windows), or a network "
                  "port served by RFC 2217: rfc2217://host:port."),
      OptionValues::kOne,
      true},
     Port},
    {{"-mcu", nullptr, wxTRANSLATE("<file> [video config]"), wxTRANSLATE("Program MCU from file."),
      wxTRANSLATE("Motorola S-records (S2, 24-bit addresses) for the main flash, 0C0000 to "
                  "0FFFFF. The video config is the hardware configuration word, 8 hexadecimal "
                  "digits; without it the unit's own word is kept."),
      OptionValues::kOneAndOptional, true},
     Mcu},
    {{"-pages", nullptr, "", "", "", OptionValues::kOne, false}, Pages},
    {{"-lcd", nullptr, wxTRANSLATE("<file>"), wxTRANSLATE("Program LCD from file."),
      wxTRANSLATE("Intel HEX for the LCD flash, 1D000000 to 1D07FFFF."), OptionValues::kOne, true},
     Lcd},
    {{"-dsp", nullptr, wxTRANSLATE("<master file> [slave file]"),
      wxTRANSLATE("Program DSP board from file(s).\n<master file> can be \"NULL\" to only "
                  "program slave DSP."),
      wxTRANSLATE("DSP word lists: a header line, then one word per line before a \",\" "
                  "(decimal, 0x hexadecimal or 0 octal; \"//\" starts a comment)."),
      OptionValues::kOneAndOptional, true},
     Dsp},
    {{"-dq34", nullptr, wxTRANSLATE("<file>"), wxTRANSLATE("Program DQ34 from file."),
      wxTRANSLATE("Raw binary, sent whole (up to 16 MiB)."), OptionValues::kOne, true},
     Dq34},
    {{"-zp21", nullptr, wxTRANSLATE("<file>"), wxTRANSLATE("Program ZP21 from file."),
      wxTRANSLATE("Raw binary of exactly 512 KiB (524288 bytes), the LW82 board's flash."),
      OptionValues::kOne, true},
     Zp21},
    {{"-zp27", nullptr, wxTRANSLATE("<file>"), wxTRANSLATE("Program ZP27 from file."),
      wxTRANSLATE("Motorola S-records (S2) for the LW82R board, 100000 to 7FFFFF; data below "
                  "100000 is read and not programmed."),
      OptionValues::kOne, true},
     Zp27},
    {{"-zp41-mcu", nullptr, wxTRANSLATE("<file>"), wxTRANSLATE("Program ZP41 MCU from file."),
      wxTRANSLATE("Motorola S-records (S2) for the video MCU's flash, 0E8000 to 0FDFFF."),
      OptionValues::kOne, true},
     Zp41Mcu},
    {{"-zp41-vxp", nullptr, wxTRANSLATE("<file> <file>"),
      wxTRANSLATE("Program ZP41 VXP from files."),
      wxTRANSLATE("Raw binary: the serial flash image, then the parallel flash image."),
      OptionValues::kTwo, true},
     Zp41Vxp},
    {{"-zp61", nullptr, wxTRANSLATE("[mcu] [flash1] [flash2]"),
      wxTRANSLATE("Program ZP61 from file(s).\nFilename(s) can be \"NULL\" to skip component."),
      wxTRANSLATE("The MCU file is Intel HEX for 1D001000 to 1D01FFFF; the two flash files "
                  "are raw binary."),
      OptionValues::kSomeUpToOption, true},
     Zp61},
    {{"-lumora", nullptr, "", wxTRANSLATE("Perform Lumora/OSD upgrade."),
      wxTRANSLATE("The card fetches its image itself, from a USB stick or the Internet."),
      OptionValues::kNone, true},
     Lumora},
    {{"-log-settings", nullptr, "",
      wxTRANSLATE("Perform additional logging when transferring user settings."), "",
      OptionValues::kNone, true},
     SetFlag<&CUpgradeSetup::m_logSettings>},
    {{"-fast", nullptr, "",
      wxTRANSLATE("Skip save/restore of user settings and automatically exit after program "
                  "from file."),
      "", OptionValues::kNone, true},
     SetFlag<&CUpgradeSetup::m_fast>},
    {{"-report", nullptr, wxTRANSLATE("<file>"),
      wxTRANSLATE("Write a report of the run to a file (JSON)."),
      wxTRANSLATE("One JSON document, replaced whole; history.jsonl gets the same record."),
      OptionValues::kOneNotOption, true},
     Report},
};
const size_t kCommandLineOptionCount = std::size(kCommandLineOptions);

// lowerArg is already lower-cased by the callers, and the comparison is exact, so names and
// aliases in the table must be lower case. The alias field holds several aliases separated by
// spaces, as in "--help -?".
bool NamesOption(const OptionText& text, const wxString& lowerArg) {
  if (lowerArg == text.name) return true;
  if (text.alias == nullptr) return false;
  for (const wxString& alias : wxSplit(text.alias, ' ', '\0')) {
    if (lowerArg == alias) return true;
  }
  return false;
}

// True when the row found for the argument is the Help row, so "-h" and its aliases.
bool IsHelpRequest(const wxString& lowerArg) {
  const OptionRow<CUpgradeSetup>* row =
      FindOption(kCommandLineOptions, kCommandLineOptionCount, lowerArg);
  return row != nullptr && row->apply == Help;
}

// next is advanced past each value taken. A false return means required values are missing; the
// caller then treats the option as not understood.
bool TakeOptionValues(const OptionText& text, const std::vector<wxString>& args, size_t& next,
                      std::vector<wxString>& values) {
  // next never exceeds args.size(), so the subtraction cannot wrap.
  const auto have = [&](size_t count) { return args.size() - next >= count; };
  const auto take = [&] { values.push_back(args[next++]); };
  switch (text.values) {
    case OptionValues::kNone:
      break;
    case OptionValues::kOne:
      if (!have(1)) return false;
      take();
      break;
    case OptionValues::kOneNotOption:
      // "-" alone is standard output, not an option.
      if (!have(1) || (IsOption(args[next]) && args[next] != wxT("-"))) return false;
      take();
      break;
    case OptionValues::kOneAndOptional:
      if (!have(1)) return false;
      take();
      // Example: "-mcu main.s19 -fast" takes only "main.s19"; "-mcu main.s19 0000ABCD" takes both.
      if (have(1) && !IsOption(args[next])) take();
      break;
    case OptionValues::kTwo:
      // Neither value is checked for a leading "-"; the next two arguments are taken as they are.
      if (!have(2)) return false;
      take();
      take();
      break;
    case OptionValues::kSomeUpToOption:
      if (!have(1)) return false;
      while (have(1) && !IsOption(args[next])) take();
      break;
  }
  return true;
}

bool CUpgradeSetup::ParseCommandLine(int argc, wxChar** argv) {
  // With no arguments nothing is logged and setup keeps its defaults.
  if (argc < 2) return true;
  const std::vector<wxString> args(argv + 1, argv + argc);
  wxString all = argv[0];
  for (const wxString& arg : args) all << ' ' << arg;
  wxLogMessage("command line: %s", all);

  size_t next = 0;
  while (next < args.size()) {
    const size_t at = next;
    // next moves past the option name first, so TakeOptionValues reads the values after it; at
    // keeps the option's own position for ShowHelp.
    const OptionRow<CUpgradeSetup>* row =
        FindOption(kCommandLineOptions, kCommandLineOptionCount, args[next++].Lower());
    std::vector<wxString> values;
    wxString problem;
    OptionResult result = OptionResult::kUnknown;
    // An unknown argument or missing values leave result at kUnknown, which ends in the help
    // below.
    if (row != nullptr && TakeOptionValues(row->text, args, next, values)) {
      result = row->apply(*this, values, problem);
    }
    if (result == OptionResult::kFailed) {
      // A failed value shows only its problem text, not the help.
      if (m_showError) m_showError(problem);
      return false;
    }
    // Both kHelp and kUnknown show the help; either way the walk stops at the first such argument.
    if (result != OptionResult::kApplied) {
      ShowHelp(args, at);
      return false;
    }
  }
  return true;
}

void CUpgradeSetup::ShowHelp(const std::vector<wxString>& args, size_t index) {
  const wxString& arg = args[index];
  const OptionRow<CUpgradeSetup>* row =
      FindOption(kCommandLineOptions, kCommandLineOptionCount, arg.Lower());
  // The same line in English for the log, translated for the user.
  wxString format;
  wxString value = arg;
  if (IsHelpRequest(arg.Lower())) {
    // Asked for: nothing was wrong.
  } else if (!IsOption(arg)) {
    format = wxTRANSLATE("The argument \"<ARG>\" was not understood: options begin with \"-\".");
  } else if (row != nullptr && row->apply == Model && index + 1 < args.size()) {
    format = wxTRANSLATE("The model \"<ARG>\" is not known; the models are <MODELS>.");
    value = args[index + 1];
  } else if (row != nullptr && row->text.values != OptionValues::kNone) {
    format = wxTRANSLATE("The option \"<ARG>\" was not understood: it needs a value after it.");
  } else {
    format = wxTRANSLATE("The option \"<ARG>\" was not understood.");
  }
  const auto fill = [&](wxString text) {
    text.Replace("<MODELS>", ModelList());
    text.Replace("<ARG>", value);
    return text;
  };
  wxString shown;
  // An explicit help request leaves format empty: nothing is logged and the help gets an empty
  // problem line.
  if (!format.empty()) {
    wxLogMessage("%s", fill(format));
    shown = fill(wxGetTranslation(format));
  }
  if (m_showHelp) m_showHelp(shown);
}
