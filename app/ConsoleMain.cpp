// loader-cli: the console loader. Takes the wizard's options and its own, finds the unit,
// loads what is outdated or named, and ends with an exit status that tells the outcome.
#include <unistd.h>
#include <wx/ffile.h>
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
#include "app/RunLog.h"
#include "planning/UpgradeSetup.h"
#include "run/LoaderVersion.h"

namespace {

void PrintError(const wxString& text) {
  std::fprintf(stderr, "%s\n", static_cast<const char*>(text.utf8_str()));
  std::fflush(stderr);
}

// The shared options into setup; false when the command line cannot be used (the parser
// has printed why, with the wizard's help).
bool ParseSharedOptions(CUpgradeSetup& setup, const wxString& program,
                        const std::vector<wxString>& args) {
  std::vector<wxString> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<wxChar*> argv;
  for (wxString& arg : all) argv.push_back(const_cast<wxChar*>(arg.wc_str()));
  setup.m_showError = PrintError;
  return setup.ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

int RunConsole(const std::vector<wxString>& arguments) {
  std::vector<wxString> args(arguments.begin() + 1, arguments.end());
  ConsoleOptions options;
  wxString problem;
  if (!ExtractConsoleOptions(args, options, problem)) {
    PrintError(problem + "\n(loader-cli --help lists the options)");
    return kExitBadInput;
  }
  if (options.help) {
    std::fputs(ConsoleHelpText().utf8_str(), stdout);
    return kExitOk;
  }
  if (options.version) {
    std::printf("loader-cli %s\n", static_cast<const char*>(LoaderVersion().utf8_str()));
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
    if (ParseSharedOptions(setup, arguments[0], args)) {
      if (options.loadGiven && setup.m_fromFile) {
        wxLogMessage("-load given with file options");
        PrintError("-load cannot be combined with the file options: a file names its module.");
      } else {
        CConsoleHost::CatchInterrupt();
        CConsoleHost host(options, stdout, isatty(STDIN_FILENO) != 0, isatty(STDOUT_FILENO) != 0);
        status = CConsoleRun(setup, options, host).Run();
      }
    } else {
      PrintError("(loader-cli --help lists the options)");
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
