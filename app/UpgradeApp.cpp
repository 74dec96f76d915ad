// Start-up of the loader: wizard, log file, log window, command line, first step.
#include "app/UpgradeApp.h"

#include <wx/frame.h>
#include <wx/stdpaths.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/ArgumentBytes.h"
#include "app/EarlyLog.h"
#include "app/KeyShortcuts.h"
#include "app/MyLog.h"
#include "app/RunLog.h"
#include "app/UpgradeDialog.h"
#include "planning/CommandLineHelp.h"
#include "planning/CommandLineHelpDialog.h"
#include "run/LoaderVersion.h"
#include "run/Translations.h"
#include "wizard/AppIcon.h"
#include "wizard/LicenseDialog.h"
#include "wizard/VersionsDialog.h"

wxIMPLEMENT_APP_NO_MAIN(upgradeApp);

namespace {

// The framework's exit status of a start-up that ends before the main loop (-1).
constexpr int kStartUpEndStatus = 255;
// Room for the log's longest lines (paths, version lists) without scrolling sideways.
const wxSize kLogWindowSize(900, 450);

// The arguments as the system passed them: the toolkit's own conversion drops an
// argument that is not valid UTF-8, which shifts every argument after it.
std::vector<wxString>& Arguments() {
  static std::vector<wxString> arguments;
  return arguments;
}

// Parses the saved arguments into setup.
bool ParseArguments(CUpgradeSetup& setup) {
  std::vector<wxChar*> argv;
  for (const wxString& arg : Arguments()) argv.push_back(const_cast<wxChar*>(arg.wc_str()));
  return setup.ParseCommandLine(int(argv.size()), argv.data());
}

}  // namespace

#ifdef __WINDOWS__
// Windows passes the command line as UTF-16, which holds every file name: the toolkit's own
// entry splits it, and Initialize keeps those arguments for the loader.
wxIMPLEMENT_WXWIN_MAIN
#else
int main(int argc, char** argv) {
  KeepFileNameBytes();
  Arguments() = ArgumentsFromBytes(argc, argv);
  // The toolkit gets a copy it can convert without complaint; the loader reads Arguments().
  std::vector<std::string> readable = ReadableArguments(argc, argv);
  std::vector<char*> toolkitArgv;
  for (std::string& arg : readable) toolkitArgv.push_back(arg.data());
  toolkitArgv.push_back(nullptr);
  int toolkitArgc = argc;
  return wxEntry(toolkitArgc, toolkitArgv.data());
}
#endif

bool upgradeApp::Initialize(int& argc, wxChar** argv) {
#ifdef __WINDOWS__
  Arguments().assign(argv, argv + argc);
#endif
  // Before any text is made, and also for the help a terminal gets without a display.
  SetUpTranslations(CatalogueFolders(wxStandardPaths::Get().GetExecutablePath()));
  bool started;
  {
    wxLogNull quiet;  // the toolkit's complaint is replaced by the line below
    started = wxApp::Initialize(argc, argv);
  }
  if (started) return true;
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    std::fputs("no display: the loader needs a graphical session; DISPLAY is not set\n", stderr);
  } else {
    std::fprintf(stderr,
                 "no display: the loader needs a graphical session; cannot open display %s\n",
                 display);
  }
  // A user at a terminal still learns what was wrong with the command line.
  CUpgradeSetup setup;
  setup.m_showHelp = [](const wxString& problem) {
    PrintCommandLineHelp(Arguments().front(), problem);
  };
  setup.m_showError = [](const wxString& message) {
    std::fprintf(stderr, "%s\n", static_cast<const char*>(message.utf8_str()));
  };
  wxLogNull quiet;  // no log file without the wizard
  ParseArguments(setup);
  return false;
}

bool upgradeApp::OnInit() {
  // The state first: the command line fills it. Its window, the log window and the Versions
  // dialog wait until the first window the user sees (the licence) is up.
  m_wizard = new upgradeDialog();

  m_log = new wxMyLog(OpenRunLog(PortArgument(Arguments())), m_wizard);
  wxLog::SetTimestamp(kLogTimestampFormat);
  delete wxLog::SetActiveTarget(m_log);
  m_earlyLog = new wxEarlyLog(m_log);
  wxLog::SetActiveTarget(m_earlyLog);

  // What support needs first: which program, which build, on what.
  wxLogMessage("program start: %s", wxStandardPaths::Get().GetExecutablePath());
  wxLogMessage("loader version %s, build %s", LoaderVersion(), LoaderBuildId());
  wxLogMessage("platform: %s", PlatformDescription());

  CUpgradeSetup& setup = m_wizard->m_setup;
  // The help on the terminal as well, for a user who started the loader from one.
  setup.m_showHelp = [](const wxString& problem) {
    PrintCommandLineHelp(Arguments().front(), problem);
    ShowCommandLineHelp(problem);
  };
  setup.m_showError = ShowCommandLineError;
  if (!ParseArguments(setup)) return EndAtStartUp();
  Bind(wxEVT_IDLE, &upgradeApp::OnFirstIdle, this);
  if (!setup.m_fromFile && !AgreeToLicense()) {
    wxLogMessage("licence declined");
    return EndAtStartUp();
  }

  BuildWizardWindow();
  m_wizard->GoToStep(kWelcomeStep);
  SetTopWindow(m_wizard);
  m_wizard->SetIcon(AppIcon());
  m_wizard->Show();
  return true;
}

void upgradeApp::OnFirstIdle(wxIdleEvent& event) {
  event.Skip();
  Unbind(wxEVT_IDLE, &upgradeApp::OnFirstIdle, this);
  BuildHiddenWindows();
}

void upgradeApp::BuildWizardWindow() {
  if (m_wizard->GetHandle() == nullptr) m_wizard->Create(nullptr, wxID_ANY);
}

void upgradeApp::BuildHiddenWindows() {
  if (m_logWindow != nullptr || !m_wizard) return;
  BuildWizardWindow();
  // The file log has had every message so far; the window gets them from the early log,
  // with their own time stamps, before it passes new ones on to the file. It is the active
  // target from then on: messages logged by step workers are queued by wxLog and reach
  // both on the GUI thread.
  wxLog::SetActiveTarget(m_log);
  m_logWindow = new wxLogWindow(m_wizard, wxGetTranslation("Log Window"), false, false);
  m_logWindow->GetFrame()->SetSize(m_logWindow->GetFrame()->FromDIP(kLogWindowSize));
  m_earlyLog->Replay(*m_logWindow);
  m_logWindow->PassMessages(true);
  delete m_earlyLog;
  m_earlyLog = nullptr;
  m_versionsDialog = CreateVersionsDialog(m_wizard, m_wizard->m_setup.m_catalogue);
}

bool upgradeApp::EndAtStartUp() {
  wxLogMessage("program end (status %d)", kStartUpEndStatus);
  // A wizard whose window was never built is not among the windows the toolkit destroys.
  if (m_wizard->GetHandle() == nullptr) delete m_wizard.get();
  return false;
}

int upgradeApp::OnRun() {
  const int status = wxApp::OnRun();
  wxLogMessage("program end (status %d)", status);
  return status;
}

int upgradeApp::FilterEvent(wxEvent& event) {
  // Only the two shortcuts look at the windows. When start-up ends early the toolkit deletes
  // the log window first and destroys the hidden wizard after it, and the destroy events of
  // that teardown pass through here: they must not read what is already gone.
  if (ShortcutFor(event) == Shortcut::None) return wxEventFilter::Event_Skip;
  return ApplyShortcut(event, m_logWindow != nullptr ? m_logWindow->GetFrame() : nullptr,
                       m_versionsDialog);
}
