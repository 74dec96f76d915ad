// loader-cli: the console loader. Takes the wizard's options and its own, finds the unit,
// loads what is outdated or named, and ends with an exit status that tells the outcome.
#include <unistd.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "app/ArgumentBytes.h"
#include "app/ConsoleHost.h"
#include "app/ConsoleOptions.h"
#include "app/ConsoleRun.h"
#include "app/InputCheck.h"
#include "app/RunLog.h"
#include "planning/PortList.h"
#include "planning/RunReport.h"
#include "planning/UpgradeSetup.h"
#include "run/LoaderVersion.h"

namespace {

void PrintError(const wxString& text) {
  std::fprintf(stderr, "%s\n", static_cast<const char*>(text.utf8_str()));
  std::fflush(stderr);
}

// The shared options into setup. False when the command line cannot be used; problem then
// says why in one line, and optionProblem tells an option the help lists from a value or
// file that could not be used.
bool ParseSharedOptions(CUpgradeSetup& setup, const wxString& program,
                        const std::vector<wxString>& args, wxString& problem,
                        bool& optionProblem) {
  std::vector<wxString> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<wxChar*> argv;
  for (wxString& arg : all) argv.push_back(const_cast<wxChar*>(arg.wc_str()));
  optionProblem = false;
  setup.m_showHelp = [&](const wxString& line) {
    problem = line;
    optionProblem = true;
  };
  setup.m_showError = [&](const wxString& message) {
    problem = message;
    problem.Replace("\n", " ");
  };
  return setup.ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// A run refused before it looked for a unit leaves its record where "-report" says, when the
// command line got that far, for a script that reads there how its run ended; a dry run, which
// would load nothing, leaves none.
void WriteRefusedRecord(const CUpgradeSetup& setup, const ConsoleOptions& options, int status) {
  if (options.dryRun) return;
  const RunOutcome outcome = status == kExitNoUnit ? RunOutcome::NoUnit : RunOutcome::BadInput;
  wxString problem;
  if (!WriteRefusedRunReport(setup, outcome, status, problem)) PrintError(problem);
}

int RunConsole(const std::vector<wxString>& arguments) {
  // The name the user typed, for the usage line and the hint after an option error.
  const wxString program = wxFileName(arguments[0]).GetFullName();
  const wxString tryHelp = "try " + program + " --help";
  std::vector<wxString> args(arguments.begin() + 1, arguments.end());
  ConsoleOptions options;
  wxString problem;
  if (!ExtractConsoleOptions(args, options, problem)) {
    PrintError(problem);
    PrintError(tryHelp);
    return kExitBadInput;
  }
  if (options.help) {
    std::fputs(ConsoleHelpText(program).utf8_str(), stdout);
    return kExitOk;
  }
  if (options.version) {
    std::printf("%s %s\n", static_cast<const char*>(program.utf8_str()),
                static_cast<const char*>(LoaderVersion().utf8_str()));
    return kExitOk;
  }
  if (options.listPorts) {
    for (const wxString& port : ListCandidatePorts()) {
      std::printf("%s\n", static_cast<const char*>(PortLabel(port).utf8_str()));
    }
    return kExitOk;
  }

  const std::unique_ptr<wxFFile> logFile = OpenRunLog(PortArgument(args));
  // UTF-8, as the wizard writes the same file.
  wxLogStderr fileLog(logFile ? logFile->fp() : nullptr, wxConvUTF8);
  wxLog::SetActiveTarget(&fileLog);
  wxLog::SetTimestamp(kLogTimestampFormat);
  wxLogMessage("program start: %s", wxStandardPaths::Get().GetExecutablePath());
  wxLogMessage("loader version %s, build %s", LoaderVersion(), LoaderBuildId());
  wxLogMessage("platform: %s", PlatformDescription());
  // The shared options follow in the "command line" line.
  if (!options.written.empty()) wxLogMessage("console options: %s", options.written);

  int status = kExitBadInput;
  {
    CUpgradeSetup setup;
    bool optionProblem = false;
    if (ParseSharedOptions(setup, arguments[0], args, problem, optionProblem)) {
      problem = ModuleListProblem(setup, options);
      if (problem.empty() && !setup.m_forcedPort.empty()) {
        status = CheckForcedPort(setup.m_forcedPort, problem);
      }
      if (!problem.empty()) {
        wxLogMessage("refused before contacting the unit: %s", problem.BeforeFirst('\n'));
        PrintError(problem);
        WriteRefusedRecord(setup, options, status);
      } else {
        CConsoleHost::CatchInterrupt();
        // The record on standard output is all a script reads there; the rest goes beside
        // the errors.
        FILE* const out = setup.m_reportPath == kReportToStandardOutput ? stderr : stdout;
        CConsoleHost host(options, out, stderr, isatty(STDIN_FILENO) != 0,
                          isatty(fileno(out)) != 0);
        status = CConsoleRun(setup, options, host).Run();
      }
    } else {
      PrintError(problem);
      if (optionProblem) PrintError(tryHelp);
      WriteRefusedRecord(setup, options, status);
    }
  }
  wxLogMessage("program end (status %d)", status);
  wxLog::SetActiveTarget(nullptr);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  KeepFileNameBytes();
  const std::vector<wxString> arguments = ArgumentsFromBytes(argc, argv);
  wxInitializer initializer;
  if (!initializer.IsOk()) {
    std::fputs("the toolkit could not start\n", stderr);
    return kExitBadInput;
  }
  return RunConsole(arguments);
}
