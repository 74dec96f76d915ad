// The command line of CUpgradeSetup: options, forced model and port, and the image files that
// replace the built-in firmware in program-from-file mode.
#include <wx/intl.h>
#include <wx/log.h>

#include <climits>
#include <cstdio>

#include "planning/CommandLineHelp.h"
#include "planning/UpgradeSetup.h"

namespace {

bool IsOption(const wxString& arg) { return arg.StartsWith(wxT("-")); }

// What a user types to ask for the help; no argument is wrong then.
bool IsHelpRequest(const wxString& lowerArg) {
  return lowerArg == wxT("-h") || lowerArg == wxT("-?") || lowerArg == wxT("--help");
}

// Options that take a value; given last, they lack it.
bool TakesValue(const wxString& name) {
  for (const wxChar* option :
       {wxT("model"), wxT("com"), wxT("mcu"), wxT("pages"), wxT("lcd"), wxT("dsp"), wxT("dq34"),
        wxT("zp21"), wxT("zp27"), wxT("zp41-mcu"), wxT("zp41-vxp"), wxT("zp61"), wxT("report")}) {
    if (name == option) return true;
  }
  return false;
}

wxString ModelList() {
  wxString list;
  for (int i = 0; i < CBuildInfo::GetChoiceCount(CHOICE_MODEL); ++i) {
    list << (i ? ", " : "") << CBuildInfo::GetChoiceName(CHOICE_MODEL, i);
  }
  return list;
}

bool IsKnownModel(const wxString& name) {
  for (int i = 0; i < CBuildInfo::GetChoiceCount(CHOICE_MODEL); ++i) {
    if (name.IsSameAs(CBuildInfo::GetChoiceName(CHOICE_MODEL, i), false)) return true;
  }
  return false;
}

}  // namespace

bool CUpgradeSetup::ParseCommandLine(int argc, wxChar** argv) {
  if (argc < 2) return true;
  const std::vector<wxString> args(argv + 1, argv + argc);
  wxString all = argv[0];
  for (const wxString& arg : args) all << ' ' << arg;
  wxLogMessage("command line: %s", all);

  size_t next = 0;
  while (next < args.size()) {
    const size_t at = next;
    const wxString arg = args[next++].Lower();
    const OptionResult result =
        IsOption(arg) ? ApplyOption(arg.Mid(1), args, next) : OptionResult::kUnknown;
    if (result == OptionResult::kFailed) return false;
    if (result == OptionResult::kUnknown) {
      ShowHelp(args, at);
      return false;
    }
  }
  return true;
}

void CUpgradeSetup::ShowHelp(const std::vector<wxString>& args, size_t index) {
  const wxString& arg = args[index];
  const wxString name = arg.Lower().Mid(1);
  // The same line in English for the log and the terminal, translated for the dialog.
  wxString format;
  wxString value = arg;
  if (IsHelpRequest(arg.Lower())) {
    // Asked for: nothing was wrong.
  } else if (!IsOption(arg)) {
    format = wxTRANSLATE("The argument \"<ARG>\" was not understood: options begin with \"-\".");
  } else if (name == wxT("model") && index + 1 < args.size()) {
    format = wxTRANSLATE("The model \"<ARG>\" is not known; the models are <MODELS>.");
    value = args[index + 1];
  } else if (TakesValue(name)) {
    format = wxTRANSLATE("The option \"<ARG>\" was not understood: it needs a value after it.");
  } else {
    format = wxTRANSLATE("The option \"<ARG>\" was not understood.");
  }
  const auto fill = [&](wxString text) {
    text.Replace("<MODELS>", ModelList());
    text.Replace("<ARG>", value);
    return text;
  };
  wxString problem;
  wxString shown;
  if (!format.empty()) {
    problem = fill(format);
    shown = fill(wxGetTranslation(format));
    wxLogMessage("%s", problem);
    std::fprintf(stderr, "%s\n", static_cast<const char*>(problem.utf8_str()));
    std::fflush(stderr);
  }
  std::fputs(CommandLineHelpText().utf8_str(), stdout);
  std::fflush(stdout);
  if (m_showHelp) m_showHelp(shown);
}

CUpgradeSetup::OptionResult CUpgradeSetup::ApplyOption(const wxString& name,
                                                       const std::vector<wxString>& args,
                                                       size_t& next) {
  const auto have = [&](size_t count) { return args.size() - next >= count; };
  // The optional argument of "-mcu" and "-dsp": present unless it is the next option.
  const auto haveOptional = [&] { return have(1) && !IsOption(args[next]); };
  const auto fromFile = [&](int component) {
    m_load[component] = true;
    m_fromFile = true;
  };
  // An option whose one file is image 0. A choice set before a failure does not matter:
  // the program ends then.
  const auto loadOnly = [&](CUpgradeData& data, int component) {
    if (!have(1)) return OptionResult::kUnknown;
    if (!LoadImage(data, args[next++], 0)) return OptionResult::kFailed;
    fromFile(component);
    return OptionResult::kApplied;
  };

  if (name == wxT("auto")) {
    m_auto = true;
  } else if (name == wxT("model")) {
    if (!have(1) || !IsKnownModel(args[next])) return OptionResult::kUnknown;
    m_forcedModel = args[next++].Upper();
  } else if (name == wxT("com")) {
    if (!have(1)) return OptionResult::kUnknown;
    // Device paths here are case-sensitive, so the port name stays as written.
    m_forcedPort = args[next++];
  } else if (name == wxT("mcu")) {
    if (!have(1)) return OptionResult::kUnknown;
    if (!LoadImage(m_mcu, args[next++], 0)) return OptionResult::kFailed;
    if (haveOptional()) {
      const wxString config = args[next++];
      if (!m_selected.ParseConfig(config)) {
        return Refuse(wxString::Format("invalid video configuration: %s", config),
                      wxString::Format(_("The video configuration \"%s\" is not 8 "
                                         "hexadecimal digits."),
                                       config));
      }
      m_mcu.SetHardwareConfig(m_selected.m_config);
    } else {
      m_preserveConfig = true;
    }
    fromFile(COMPONENT_MAIN);
  } else if (name == wxT("pages")) {
    if (!have(1)) return OptionResult::kUnknown;
    // A typo must not turn into 0 pages, which would cut the main firmware short.
    const wxString& text = args[next++];
    long pages = 0;
    // A negative number is accepted and changes nothing.
    const size_t firstDigit = text.StartsWith(wxT("-")) ? 1 : 0;
    if (text.length() <= firstDigit || !text.IsAscii() || !wxIsdigit(text[firstDigit]) ||
        !text.ToLong(&pages) || pages > INT_MAX || pages < INT_MIN) {
      return Refuse(wxString::Format("invalid pages value: %s", text),
                    wxString::Format(_("The pages value \"%s\" is not a whole number."), text));
    }
    m_pages = static_cast<int>(pages);
  } else if (name == wxT("lcd")) {
    return loadOnly(m_lcd, COMPONENT_LCD);
  } else if (name == wxT("dsp")) {
    if (!have(1)) return OptionResult::kUnknown;
    if (!LoadImage(m_dsp, args[next++], 0)) return OptionResult::kFailed;
    if (haveOptional() && !LoadImage(m_dsp, args[next++], 1)) return OptionResult::kFailed;
    if (m_dsp.GetImageCount() == 0) {
      return Refuse("dsp option loads no image",
                    _("The DSP option names no file to load: the master file is \"NULL\" "
                      "and no slave file is given."));
    }
    fromFile(COMPONENT_DSP);
  } else if (name == wxT("dq34")) {
    m_selected.m_choice[CHOICE_DSP] = DSP_DQ86;
    return loadOnly(m_dq34, COMPONENT_DSP);
  } else if (name == wxT("zp21")) {
    m_selected.m_choice[CHOICE_VIDEO] = VIDEO_ZP21;
    return loadOnly(m_lw82, COMPONENT_VIDEO1);
  } else if (name == wxT("zp27")) {
    m_selected.m_choice[CHOICE_VIDEO] = VIDEO_HV9;
    return loadOnly(m_lw82r, COMPONENT_VIDEO1);
  } else if (name == wxT("zp41-mcu")) {
    m_selected.m_choice[CHOICE_VIDEO] = VIDEO_ZP41;
    return loadOnly(m_vxp1, COMPONENT_VIDEO1);
  } else if (name == wxT("zp41-vxp")) {
    // The serial and the parallel flash image; their device drivers stay the built-in ones.
    constexpr int kSerialFlashImage = 1;
    constexpr int kParallelFlashImage = 3;
    if (!have(2)) return OptionResult::kUnknown;
    if (!LoadImage(m_vxp2, args[next++], kSerialFlashImage) ||
        !LoadImage(m_vxp2, args[next++], kParallelFlashImage)) {
      return OptionResult::kFailed;
    }
    m_selected.m_choice[CHOICE_VIDEO] = VIDEO_ZP41;
    fromFile(COMPONENT_VIDEO2);
  } else if (name == wxT("zp61")) {
    if (!have(1)) return OptionResult::kUnknown;
    for (int index = 0; haveOptional(); ++index) {
      const wxString path = args[next++];
      if (index >= CUpgradeDataZP61::kImageCount) {
        return Refuse(wxString::Format("too many files for zp61: %s", path),
                      wxString::Format(_("The ZP61 option takes at most %d files; \"%s\" is "
                                         "one too many."),
                                       CUpgradeDataZP61::kImageCount, path));
      }
      if (!LoadImage(m_zp61, path, index)) return OptionResult::kFailed;
    }
    m_selected.m_choice[CHOICE_VIDEO] = VIDEO_ZP61;
    fromFile(COMPONENT_VIDEO1);
  } else if (name == wxT("lumora")) {
    fromFile(COMPONENT_LUMORA);
  } else if (name == wxT("log-settings")) {
    m_logSettings = true;
  } else if (name == wxT("fast")) {
    m_fast = true;
  } else if (name == wxT("report")) {
    // Not checked here: a file that cannot be written is reported once the run has ended.
    // "-" alone is standard output, not an option.
    if (!have(1) || (IsOption(args[next]) && args[next] != wxT("-"))) {
      return OptionResult::kUnknown;
    }
    m_reportPath = args[next++];
  } else {
    return OptionResult::kUnknown;
  }
  return OptionResult::kApplied;
}

bool CUpgradeSetup::LoadImage(CUpgradeData& data, const wxString& path, int index) {
  if (data.LoadFromFile(path, index)) return true;
  if (m_showError) m_showError(data.GetLoadError());
  return false;
}

CUpgradeSetup::OptionResult CUpgradeSetup::Refuse(const wxString& logLine,
                                                  const wxString& message) {
  wxLogMessage("%s", logLine);
  if (m_showError) m_showError(message);
  return OptionResult::kFailed;
}
