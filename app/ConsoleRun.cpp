// The console loader's run, from detection to the exit status.
#include "app/ConsoleRun.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <vector>

#include "app/InputCheck.h"
#include "planning/ComponentOffer.h"
#include "planning/RecoveryHardware.h"
#include "planning/RunReport.h"
#include "planning/RunSummary.h"
#include "planning/SettingsBackupOffer.h"
#include "planning/UnitDetector.h"
#include "planning/UpgradeSetup.h"
#include "programmers/ModuleTransfer.h"
#include "programmers/ProgrammerSequence.h"
#include "run/Failure.h"

namespace {

// Redetect's "go on".
constexpr int kGoOn = -1;

// The boards "-hardware" names, and how a message calls each list.
const int kHardwareLists[] = {CHOICE_VIDEO, CHOICE_DSP, CHOICE_STEREO_AUDIO};
// Indexed by the choice list's value itself (kHardwareListNames[list] with list a CHOICE_
// constant), so its order has to follow that numbering. Only the three lists in kHardwareLists are
// looked up in this file.
const char* const kHardwareListNames[] = {"stereo audio", "DSP", "video", "tuner", "model"};

// Describes the detection mode for messages and the plan. Any mode other than the two named,
// DETECT_NORMAL included, reads as normal operation.
wxString ModeText(int mode) {
  switch (mode) {
    case DETECT_BOOT_LOADER:
      return "in the main MCU's boot loader";
    case DETECT_RECOVERY:
      return "in its recovery firmware";
    default:
      return "in normal operation";
  }
}

// Puts "-" in an empty version column so the plan's fixed-width columns stay aligned and a missing
// version is still visible.
wxString OrNone(const wxString& text) { return text.empty() ? wxString("-") : text; }

// How settings kept on disk get back to the unit.
wxString RestoreAdvice() {
  return "The next run that finds the unit in normal operation offers them back; run loader-cli "
         "again with -restore-backup yes to restore them without being asked.";
}

// The exit status of each way a run ends.
int ExitStatus(RunOutcome outcome) {
  // Every enum value is handled, but Failed breaks out of the switch instead of returning. It
  // therefore shares the final return with any value outside the enum.
  switch (outcome) {
    case RunOutcome::Programmed:
      return kExitOk;
    case RunOutcome::Failed:
      break;
    case RunOutcome::NoUnit:
      return kExitNoUnit;
    case RunOutcome::BadInput:
      return kExitBadInput;
    case RunOutcome::Cancelled:
      return kExitCancelled;
  }
  // Reached for RunOutcome::Failed: a module that did not load ends the run with
  // kExitModuleFailed.
  return kExitModuleFailed;
}

}  // namespace

CConsoleRun::CConsoleRun(CUpgradeSetup& setup, const ConsoleOptions& options, CConsoleHost& host)
    : m_setup(setup), m_options(options), m_host(host) {}

// The steps run in order: detect, choose recovery hardware when needed, choose components, print
// the plan, offer a settings backup, then run the programmers. A failure before the programmers
// start returns through End(), so the run record is still written. A dry run returns kExitOk
// before End() and writes no record.
int CConsoleRun::Run() {
  // There is no port page: "-com" names the one port to try, otherwise every port is probed.
  m_setup.m_portName = m_setup.m_forcedPort;
  m_host.BeginTask("Detecting");
  wxString looking = wxGetTranslation("Looking for <MODEL>...");
  looking.Replace("<MODEL>", kModelFamily);
  m_host.Print(looking);
  CUnitDetector detector(m_setup, m_host);
  const DetectOutcome outcome = detector.Run();
  // Ctrl-C or a hang-up is checked even when detection itself reports success, so a run stopped at
  // that moment goes no further.
  if (outcome == DetectOutcome::Stopped || CConsoleHost::Interrupted()) return Interrupted();
  if (outcome == DetectOutcome::NotFound) {
    m_host.Error("No unit was found.");
    // The explanation is the not-found page's; the console shows no translations.
    if (!m_setup.m_notFoundReason.empty()) m_host.Error(ConsoleAdvice(m_setup.m_notFoundReason));
    m_host.Error("Check the cable and the port (-com), switch the unit off and on, and try again.");
    return End(RunOutcome::NoUnit);
  }
  // Recovery hardware is needed only when the unit cannot run its main firmware and no files were
  // given. A file load gets its hardware from the file options.
  if (m_setup.m_detectMode != DETECT_NORMAL && !m_setup.m_fromFile && !ChooseRecoveryHardware()) {
    return End(RunOutcome::BadInput);
  }
  if (!ChooseComponents()) return End(RunOutcome::BadInput);
  PrintPlan();
  // The dry run stops after the plan, before the settings backup or any port traffic used for
  // loading.
  if (m_options.dryRun) {
    wxLogMessage("dry run: nothing loaded");
    return kExitOk;
  }
  m_host.BeginTask("Settings");
  // The backup is offered before any programmer runs, so the settings are on disk before the main
  // firmware replaces them.
  OfferSettingsBackup(m_setup, m_host);
  if (CConsoleHost::Interrupted()) return Interrupted();
  return RunProgrammers();
}

// Sets m_selected's model and hardware for a unit without working main firmware. The hardware
// comes from the first source available: -config/-hardware, then what the recovery firmware
// reports, then the run history. It returns false after printing the reason when none of these
// gives an answer.
bool CConsoleRun::ChooseRecoveryHardware() {
  CBuildInfo& selected = m_setup.m_selected;
  const wxString model = RecoveryModel(m_setup);
  if (model.empty()) {
    wxLogMessage("recovery needs the model: none given");
    m_host.Error(wxString::Format(
        "The unit on %s is %s and cannot say which model it is. Give it with -model "
        "(Q82A or Q86) to load its main firmware.",
        m_setup.m_portName, ModeText(m_setup.m_detectMode)));
    return false;
  }
  selected.SetModel(model);
  // The configuration word goes into the main firmware as it is: a wrong one makes the unit
  // drive boards it does not have, so it is never guessed.
  wxString source;
  // Options win over anything the unit or the history could supply, even in recovery mode.
  if (m_options.configGiven || m_options.hardwareGiven) {
    wxString problem;
    if (!HardwareFromOptions(problem)) {
      wxLogMessage("recovery hardware refused: %s", problem);
      m_host.Error(problem);
      return false;
    }
    source = m_options.configGiven ? "given with -config" : "given with -hardware";
  } else if (m_setup.m_detectMode == DETECT_RECOVERY) {
    source = "as the unit's recovery firmware reports it";
  } else if (!RecoveryHardwareFromHistory(m_setup, model, source)) {
    wxLogMessage("recovery needs the hardware configuration: none given or recorded");
    m_host.Error(wxString::Format(
        "The unit on %s is %s and cannot say its hardware configuration, and the run history "
        "holds no unfinished main firmware load of a %s on %s. Give the configuration word "
        "with -config (a run in normal operation logs it as \"hardware config\"), or the "
        "boards with -hardware, for example -hardware ZP61,Q82A,Rev2.",
        m_setup.m_portName, ModeText(m_setup.m_detectMode), model, m_setup.m_portName));
    return false;
  }
  // The log and the console show the same facts in a different order. The configuration word is
  // printed as eight hex digits so it can be given back with -config.
  wxLogMessage("recovery hardware: model %s, DSP %s, video %s, config %08X, %s", selected.m_model,
               selected.GetSelectionName(CHOICE_DSP), selected.GetSelectionName(CHOICE_VIDEO),
               selected.m_config, source);
  m_host.Print(
      wxString::Format("Recovery hardware: model %s, video %s, DSP %s, configuration %08X (%s).",
                       selected.m_model, selected.GetSelectionName(CHOICE_VIDEO),
                       selected.GetSelectionName(CHOICE_DSP), selected.m_config, source));
  return true;
}

// Fills m_selected from the options in one of two ways. Without -config, the boards named by
// -hardware build a new word. With -config, the word is parsed and -hardware may only narrow down
// the video board. On false, problem holds the message and m_selected may be partly changed.
bool CConsoleRun::HardwareFromOptions(wxString& problem) {
  CBuildInfo& selected = m_setup.m_selected;
  const int* named = m_options.hardware;
  const wxString& model = selected.m_model;
  // Without -config, all three boards are needed. hardware[] keeps -1 for a list that was not
  // named, so a missing board is caught before its name is checked against the model.
  if (!m_options.configGiven) {
    for (const int list : kHardwareLists) {
      if (named[list] < 0) {
        problem = wxString::Format(
            "-hardware names the video board, the DSP board and the stereo audio board; the "
            "%s board is missing.",
            kHardwareListNames[list]);
        return false;
      }
      if (!selected.IsChoiceAllowed(list, named[list])) {
        problem = wxString::Format("A %s has no %s %s board.", model,
                                   CBuildInfo::GetChoiceName(list, named[list]),
                                   kHardwareListNames[list]);
        return false;
      }
    }
    // The HV9's mezzanine boards are bits of the word that no board name tells.
    if (named[CHOICE_VIDEO] == VIDEO_HV9) {
      problem =
          "An HV9's mezzanine boards are part of its configuration word: give the word with "
          "-config.";
      return false;
    }
    // As the hardware page sets them, on an empty word.
    selected.m_config = 0;
    selected.SetVideo(named[CHOICE_VIDEO], 0);
    selected.SetStereoAudio(named[CHOICE_STEREO_AUDIO]);
    selected.SetDsp(named[CHOICE_DSP]);
    return true;
  }
  const uint32_t word = m_options.config;
  // With -config the word already decides the DSP and stereo audio boards. Naming them too is
  // refused, not compared against the word.
  if (named[CHOICE_DSP] >= 0 || named[CHOICE_STEREO_AUDIO] >= 0) {
    problem = "With -config, -hardware names only the video board: the word holds the rest.";
    return false;
  }
  // The word goes through ParseConfig as eight hex digits, the text form the parser takes.
  selected.ParseConfig(wxString::Format("%08X", word));
  // The video code of the word, and the boards of this model it can stand for.
  wxString fitting;
  std::vector<int> boards;
  // Each allowed video board is tried on a copy of m_selected. A board fits when setting its video
  // code leaves the word unchanged. For example, if two boards share a code, both fit and both end
  // up in boards and in fitting.
  for (const int board : selected.GetAllowedEntries(CHOICE_VIDEO)) {
    CBuildInfo probe = selected;
    if (probe.SetVideoCode(board) && probe.m_config == word) {
      boards.push_back(board);
      fitting << (fitting.empty() ? "" : ", ") << CBuildInfo::GetChoiceName(CHOICE_VIDEO, board);
    }
  }
  int video = named[CHOICE_VIDEO];
  // Fails when no board fits, or when the board named with -hardware is not among those that fit.
  // The second message lists the fitting boards beside the named one.
  if (boards.empty() ||
      (video >= 0 && std::find(boards.begin(), boards.end(), video) == boards.end())) {
    problem = boards.empty()
                  ? wxString::Format("The configuration word %08X names no video board of a %s.",
                                     word, model)
                  : wxString::Format("The configuration word %08X names a %s video board, not %s.",
                                     word, fitting, CBuildInfo::GetChoiceName(CHOICE_VIDEO, video));
    return false;
  }
  // Several fitting boards and none named: the choice is never made for the user.
  if (video < 0 && boards.size() > 1) {
    problem = wxString::Format(
        "The configuration word %08X fits more than one video board of a %s (%s): name it "
        "with -hardware.",
        word, model, fitting);
    return false;
  }
  // From here on exactly one board is used: the named one, or the only one that fits.
  if (video < 0) video = boards.front();
  selected.SetVideo(video, 0);
  // The DSP is read back from the word, after the video board is set.
  if (!selected.SetDspFromConfig()) {
    problem = wxString::Format("The configuration word %08X names a DSP board a %s cannot have.",
                               word, model);
    return false;
  }
  // The word as given, whatever its other bits hold.
  selected.m_config = word;
  return true;
}

// Sets m_setup.m_load and the reason m_why gives for each component. It returns false, after
// printing why, when the build is only guessed or -load names a module the unit lacks. It runs at
// the first detection and again after each re-detection.
bool CConsoleRun::ChooseComponents() {
  // A file load keeps the components the command line already chose; only their reasons are filled
  // in.
  if (m_setup.m_fromFile) {
    for (int kind = 0; kind < COMPONENT_COUNT; ++kind) {
      if (m_setup.m_load[kind]) m_why[kind] = "named on the command line";
    }
    return true;
  }
  // After a re-detection too: its build may be a guess as well.
  if (m_setup.m_buildAssumed) {
    // Firmware chosen for a guessed build could be another model's; the wizard shows the
    // guess on its hardware page, here nobody would see it.
    wxLogMessage("unknown build: nothing planned");
    m_host.Error(wxString::Format(
        "The unit on %s reported no build the loader knows, so its hardware cannot be "
        "told. Choose it in the wizard (loader), or load files with their options.",
        m_setup.m_portName));
    return false;
  }
  // Firmware is selected only once the build is known, and before the component offer is built
  // from it.
  m_setup.SelectFirmware();
  if (m_setup.m_detectMode != DETECT_NORMAL) {
    // Only the main firmware can go into a unit without working main firmware.
    m_why[COMPONENT_MAIN] = "the unit has no working main firmware";
    return true;
  }
  // The offer gives each component's row: whether the unit has it, the detected and latest
  // versions, and whether it is preselected.
  const CComponentOffer offer(m_setup);
  wxString chosen;
  for (int kind = 0; kind < COMPONENT_COUNT; ++kind) {
    const ComponentRow& row = offer.Row(kind);
    bool& load = m_setup.m_load[kind];
    // A module the unit does not have is never loaded. Naming it with -load stops the run and
    // lists the modules this unit offers.
    if (!row.offered) {
      load = false;
      if (m_options.loadGiven && m_options.load[kind]) {
        wxString modules;
        for (int other = 0; other < COMPONENT_COUNT; ++other) {
          if (offer.Row(other).offered)
            modules << (modules.empty() ? "" : ", ") << offer.Row(other).name;
        }
        wxLogMessage("-load names a module the unit does not have: %s", m_options.loadText);
        m_host.Error(
            wxString::Format("-load %s names a module this unit does not have; its modules are %s.",
                             m_options.loadText, modules));
        return false;
      }
      continue;
    }
    // After a re-detection the main firmware is the one this run has just loaded.
    const bool loaded = kind == COMPONENT_MAIN && m_setup.m_mainProgrammed;
    // -load replaces the preselection completely. A module offered but not named is kept even when
    // it is out of date.
    const bool wanted = m_options.loadGiven ? m_options.load[kind] : row.preselected;
    // The main firmware already loaded in this run is never loaded twice, even if it is wanted.
    load = wanted && !loaded;
    if (loaded) {
      m_why[kind] = "loaded in this run";
    } else if (m_options.loadGiven) {
      m_why[kind] = wanted ? "named by -load" : "not named by -load";
    } else {
      // Without -load, the reason follows the offer. A module not preselected is up to date; one
      // preselected is either one with no reported version or one older than the loader's.
      m_why[kind] = !wanted                ? "up to date"
                    : row.detected.empty() ? "the unit reported no version"
                                           : "older than the loader's";
    }
    if (load) chosen << (chosen.empty() ? "" : ", ") << m_setup.m_selected.GetComponentName(kind);
  }
  wxLogMessage("components selected: %s", chosen.empty() ? wxString("none") : chosen);
  return true;
}

// Prints a header for the unit and build, then one row per module. File loads and recovery have no
// versions to compare, so they list only the modules with a reason, with "-" in both version
// columns.
void CConsoleRun::PrintPlan() {
  const CUpgradeSetup& s = m_setup;
  // The plan is all a dry run gives: "-quiet" keeps it.
  const auto show = [this](const wxString& line) {
    m_options.dryRun ? m_host.Summary(line) : m_host.Print(line);
  };
  wxString unit =
      wxString::Format("Unit: %s on %s, %s", s.ModelName(), s.m_portName, ModeText(s.m_detectMode));
  if (!s.m_serialNumber.empty()) unit << ", serial number " << s.m_serialNumber;
  if (s.m_detectMode != DETECT_NORMAL && !s.m_selected.m_model.empty()) {
    unit << ", loaded as " << s.m_selected.m_model;
  }
  show(unit);
  if (!s.m_unit.m_buildKey.empty()) {
    show(wxString::Format("Build: %s, hardware configuration %08X", s.m_unit.m_buildKey,
                          s.m_unit.m_config));
  }
  show(wxString::Format("  %-12s %-12s %-12s %s", "Module", "Unit", "Loader", "Plan"));
  // In these two cases m_why is set only for the modules that will be loaded, so an empty reason
  // skips the row.
  if (s.m_fromFile || s.m_detectMode != DETECT_NORMAL) {
    for (int kind = 0; kind < COMPONENT_COUNT; ++kind) {
      if (m_why[kind].empty()) continue;
      show(wxString::Format("  %-12s %-12s %-12s load: %s", s.m_selected.GetComponentName(kind),
                            "-", "-", m_why[kind]));
    }
    return;
  }
  // The offer is built again from the current setup, so after a re-detection the rows show the
  // newly read versions.
  const CComponentOffer offer(s);
  for (int kind = 0; kind < COMPONENT_COUNT; ++kind) {
    const ComponentRow& row = offer.Row(kind);
    if (!row.offered) continue;
    show(wxString::Format("  %-12s %-12s %-12s %s: %s", row.name, OrNone(row.detected),
                          OrNone(row.latest), s.m_load[kind] ? "load" : "keep", m_why[kind]));
  }
}

// Walks the enabled programmers in order until NextEnabledProgrammer returns PROGRAMMER_COUNT or a
// step says to stop. It ends with the summary, or with an exit status from Interrupted() or
// Redetect().
int CConsoleRun::RunProgrammers() {
  for (int id = NextEnabledProgrammer(m_setup, -1); id < PROGRAMMER_COUNT;) {
    const ProgrammerEntry& entry = kProgrammers[id];
    // The Lumora card's upgrade needs an answer. Without a Yes, the host's answer is set by
    // lumoraStart; only that programmer is skipped and the loop moves on.
    if (entry.component == COMPONENT_LUMORA &&
        m_host.Ask(Question::LumoraStart, QuestionFacts()) != Answer::Yes) {
      if (CConsoleHost::Interrupted()) return Interrupted();
      wxLogMessage("Lumora upgrade not started");
      id = NextEnabledProgrammer(m_setup, id);
      continue;
    }
    // Set before any work, so that Interrupted() can say which module was being loaded.
    m_current = id;
    m_host.BeginTask(m_setup.m_selected.GetComponentName(entry.component));
    if (*entry.loadingText != '\0') m_host.Print(wxGetTranslation(entry.loadingText));
    if (!m_setup.m_port || !m_setup.m_port->IsOpen() || m_setup.m_port->LostDevice()) {
      // The unit's port went away (a pulled adapter, skipped by -on-error): nothing further
      // can be loaded.
      wxLogMessage("no open port for %s", wxGetTranslation(entry.moduleName));
      m_host.Error("The unit's port is no longer open: " + m_setup.m_portName);
      break;
    }
    CModuleTransfer transfer(*m_setup.m_port, m_host);
    const ProgrammerOutcome outcome = RunProgrammer(entry, m_setup, transfer, &m_host);
    // Remembers that the main firmware transfer began even if it then failed, so the summary can
    // give the advice for an incomplete main firmware.
    if (entry.component == COMPONENT_MAIN && m_host.TransferStarted()) m_mainSent = true;
    if (CConsoleHost::Interrupted()) return Interrupted();
    // AfterProgrammer decides what comes next from this programmer's outcome: the next programmer,
    // a re-detection, the summary, or a stop.
    const NextStep next = AfterProgrammer(m_setup, id, outcome, true);
    if (next.step == RunStep::Stopped) return Interrupted();
    // Cleared once the programmer's outcome has been handled, so an interrupt between programmers
    // is not charged to this one.
    m_current = -1;
    if (next.step == RunStep::Summary) break;
    if (next.step == RunStep::Detect && m_setup.m_detectMode != DETECT_NORMAL) {
      // The unit runs its main firmware again: read it as a new run would, offer the settings
      // its cut load left on disk and load the rest, so one run brings it all back.
      m_setup.m_detectMode = DETECT_NORMAL;
      // Switching to normal mode first means the re-detection and ChooseComponents treat the unit
      // as a normal one. ChooseComponents then skips the main firmware as "loaded in this run".
      m_setup.m_redetect = true;
      const int status = Redetect("The main firmware is back: reading the unit again.");
      // kGoOn means the unit was read and a new plan printed; any other value is already the run's
      // exit status.
      if (status != kGoOn) return status;
      m_host.BeginTask("Settings");
      OfferSettingsBackup(m_setup, m_host);
      if (CConsoleHost::Interrupted()) return Interrupted();
    } else if (next.step == RunStep::Detect) {
      const int status = Redetect("The main firmware changed the unit's build: reading it again.");
      if (status != kGoOn) return status;
    }
    // The search goes on from the current id, so programmers already passed are not run again even
    // after the plan changes.
    id = NextEnabledProgrammer(m_setup, id);
  }
  return Summarize();
}

// Reads the unit again after its main firmware was loaded, then plans the remaining modules. It
// returns kGoOn to continue, or a final exit status.
int CConsoleRun::Redetect(const wxString& why) {
  m_host.BeginTask("Detecting");
  m_host.Print(why);
  CUnitDetector detector(m_setup, m_host);
  const DetectOutcome outcome = detector.Run();
  if (outcome == DetectOutcome::Stopped || CConsoleHost::Interrupted()) return Interrupted();
  if (outcome == DetectOutcome::NotFound) {
    m_host.Error("The unit did not answer after its main firmware was loaded.");
    // Summarize with the outcome forced, not End(): the main firmware's result and the backup note
    // still appear, as the comment below says.
    return Summarize(RunOutcome::NoUnit);
  }
  // The main firmware went in before: its result, the settings and the record are said too.
  if (!ChooseComponents()) return Summarize(RunOutcome::BadInput);
  PrintPlan();
  return kGoOn;
}

// Logs and prints the results, writes the record, and returns the exit status. endedAs, when
// given, replaces the outcome the summary would derive.
int CConsoleRun::Summarize(std::optional<RunOutcome> endedAs) {
  const CUpgradeSetup& s = m_setup;
  m_host.BeginTask(wxEmptyString);
  const RunSummary summary = SummarizeRun(s);
  summary.LogResults();
  const RunOutcome outcome = endedAs.value_or(summary.Outcome());
  // The record is written before the summary is printed, so it exists even if printing goes wrong.
  WriteRecord(outcome);
  m_host.Summary(summary.VerdictText());
  if (summary.verdict == SummaryVerdict::RecoveryFailed && !s.m_failure[COMPONENT_MAIN].empty()) {
    m_host.Summary("  Reason (from the log): " + s.m_failure[COMPONENT_MAIN]);
  }
  if (summary.verdict == SummaryVerdict::Results) {
    for (const SummaryRow& row : summary.rows) {
      wxString line = wxString::Format("  %-12s %s", row.name,
                                       row.result.empty() ? wxString("not loaded") : row.result);
      if (!row.failure.empty()) line << " (" << row.failure << ")";
      m_host.Summary(line);
    }
    if (summary.moduleFailed) {
      m_host.Summary(
          "The unit may still run the loader of a module that failed: switch it off and on, "
          "then run loader-cli again to load that module.");
    }
  }
  // Three cases: settings lost with no copy kept, settings kept in a file with advice on restoring
  // them, or, when nothing was lost, just a note of where a backup was saved.
  if (summary.settingsNotRestored > 0 && summary.settingsBackupPath.empty()) {
    m_host.Summary(wxString::Format("%zu user settings were not restored; no copy was kept.",
                                    summary.settingsNotRestored));
  } else if (summary.settingsNotRestored > 0) {
    // Also an offer of an earlier run's settings that was declined: they still wait.
    m_host.Summary(wxString::Format("%zu user settings were not restored; they are kept in %s",
                                    summary.settingsNotRestored, summary.settingsBackupPath));
    m_host.Summary(RestoreAdvice());
  } else if (!BackupNote().empty()) {
    m_host.Summary(BackupNote());
  }
  const bool recovering = s.m_detectMode != DETECT_NORMAL;
  // The advice is given when main was not programmed and either the run was a recovery or this run
  // began sending it. A normal run whose main load never started gets no advice.
  if (!s.m_mainProgrammed && (recovering || m_mainSent)) m_host.Summary(MainIncompleteAdvice());
  return ExitStatus(outcome);
}

// Builds the instruction for reloading the main firmware through the boot loader. For example, for
// a unit that reported model "q86" and a known word, it gives "-model Q86 -config" followed by the
// word as eight hex digits.
wxString CConsoleRun::MainIncompleteAdvice() const {
  const CUpgradeSetup& s = m_setup;
  wxString options =
      "-model " + (s.m_unit.m_model.empty() ? wxString("Q82A or Q86") : s.m_unit.m_model.Upper());
  // A file load gets its word from its own options; otherwise the word is the one this run
  // found or was given, so the next run writes the same.
  const bool wordKnown = !s.m_fromFile && (s.m_detectMode != DETECT_NORMAL ||
                                           (!s.m_buildAssumed && !s.m_unit.m_buildKey.empty()));
  // The word is the one m_selected holds, given in the same eight-digit form that -config takes.
  if (wordKnown) options << wxString::Format(" -config %08X", s.m_selected.m_config);
  if (s.m_fromFile) options << " and the same file options";
  return "The unit's main firmware is incomplete: it may start only in its boot loader. Switch "
         "the unit off and on, then run loader-cli again with " +
         options + ": it finds the unit in its boot loader and loads the main firmware through it.";
}

// Empty when this run saved no settings, so callers test it before printing.
wxString CConsoleRun::BackupNote() const {
  if (m_setup.m_settingsBackupPath.empty()) return wxEmptyString;
  return "The unit's user settings are saved in " + m_setup.m_settingsBackupPath + "\n" +
         RestoreAdvice();
}

// Ends a run that stopped before any programmer: the record first, then the status for the
// outcome.
int CConsoleRun::End(RunOutcome outcome) {
  WriteRecord(outcome);
  return ExitStatus(outcome);
}

// A record that cannot be written is reported on the console but does not change the exit status.
void CConsoleRun::WriteRecord(RunOutcome outcome) {
  // A dry run loads nothing: the history keeps what units went through.
  if (m_options.dryRun) return;
  wxString problem;
  if (!WriteRunReport(m_setup, outcome, ExitStatus(outcome), problem)) m_host.Error(problem);
}

// Writes the record of a cancelled run and tells the user what state the unit is left in. It uses
// m_current and whether a transfer had started to pick one of five messages.
int CConsoleRun::Interrupted() {
  // Nobody reads the terminal after a hang-up: the log and the record say what happened.
  wxLogMessage(CConsoleHost::HungUp() ? "interrupted: the terminal was closed"
                                      : "interrupted by the user");
  const bool sending = m_host.TransferStarted();
  // A programmer goes on after its module is loaded (the settle after the break, the main
  // firmware's settings restore), and Ctrl-C can come there too.
  const bool currentLoaded =
      m_current >= 0 && m_setup.m_result[kProgrammers[m_current].component] == kResultOk;
  wxString state;
  // The cases are checked in order: no module running, the current module already loaded, nothing
  // sent yet, the main firmware cut off, or another module cut off. The last two need the unit
  // switched off and on.
  if (m_current < 0) {
    state = m_setup.m_mainProgrammed
                ? "The main firmware was loaded before; no module was being loaded."
                : "No module was being loaded: the unit is as it was.";
  } else if (currentLoaded) {
    state = wxString::Format(
        "The %s firmware was loaded completely before the run stopped; the modules after it "
        "were not loaded. Run loader-cli again to load them.",
        m_setup.m_selected.GetComponentName(kProgrammers[m_current].component));
  } else if (!sending) {
    state =
        "No firmware had been sent yet: the unit's firmware is unchanged. Switch the unit "
        "off and on before the next run.";
  } else if (kProgrammers[m_current].component == COMPONENT_MAIN) {
    state = "The main firmware load was stopped part-way. " + MainIncompleteAdvice();
  } else {
    state = wxString::Format(
        "The %s firmware load was stopped part-way: that module's firmware is incomplete and it "
        "may not work until it is loaded again. The unit still runs that module's loader: switch "
        "it off and on, then run loader-cli again to load it.",
        m_setup.m_selected.GetComponentName(kProgrammers[m_current].component));
  }
  wxLogMessage("%s", state);
  // The record is written before the summary lines. If the terminal has hung up, the record and
  // the log are what remain.
  const int status = End(RunOutcome::Cancelled);
  // An empty task closes the module's task before the interruption summary is printed.
  m_host.BeginTask(wxEmptyString);
  m_host.Summary("Interrupted.");
  m_host.Summary(state);
  if (!BackupNote().empty()) m_host.Summary(BackupNote());
  return status;
}
