// The console loader in a child process, watched over from this one.
#include "tests/campaign/CampaignRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/log.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "app/ConsoleHost.h"
#include "app/ConsoleOptions.h"
#include "app/ConsoleRun.h"
#include "app/RunLog.h"
#include "planning/UpgradeSetup.h"
#include "programmers/MainProgrammer.h"
#include "tests/campaign/CampaignUnit.h"
#include "tests/support/Ser2netServer.h"

namespace {

using Clock = std::chrono::steady_clock;

// How often the watch looks at the unit and the child.
constexpr auto kWatchStep = std::chrono::milliseconds(5);
// After the Ctrl-C sent at the run's end, the child is killed this much later.
constexpr auto kKillAfterInterrupt = std::chrono::seconds(15);
// A stalled server stays stopped past the longest acknowledgement bound, the main firmware's.
constexpr auto kStall = std::chrono::milliseconds(CMainProgrammer::kAckTimeoutMs + 1000);

// The server fails as the plan says; returns when its failure ends (now for a reset).
Clock::time_point FailServer(const CampaignRunPlan& plan, Clock::time_point now) {
  testsupport::Ser2netServer& server = *plan.server;
  switch (plan.network) {
    case CampaignNetwork::kNone:
      break;
    case CampaignNetwork::kKilled:
      server.Kill();
      return now + std::chrono::milliseconds(plan.replugAfterMs);
    case CampaignNetwork::kReset:
      server.Kill();
      server.Start();
      break;
    case CampaignNetwork::kStallContinued:
    case CampaignNetwork::kStallKilled:
      server.Stop();
      return now + kStall;
  }
  return Clock::time_point::max();
}

// The failure's end: the server is back for the run still going, or for the next one.
void MendServer(const CampaignRunPlan& plan) {
  if (plan.network == CampaignNetwork::kStallContinued) {
    plan.server->Continue();
  } else {
    plan.server->Kill();
    plan.server->Start();
  }
}

// The child: one console run, its output and log lines into the two pipes; never returns.
[[noreturn]] void RunChild(const CampaignRunPlan& plan, const std::string& port, int outFd,
                           int logFd) {
  setenv("XDG_DATA_HOME", plan.dataHome.c_str(), 1);
  if (plan.fileSizeLimit >= 0) {
    // A write past the limit fails (EFBIG) instead of ending the process.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit = {static_cast<rlim_t>(plan.fileSizeLimit),
                          static_cast<rlim_t>(plan.fileSizeLimit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  FILE* out = fdopen(outFd, "w");
  FILE* logFile = fdopen(logFd, "w");
  wxLogStderr log(logFile);
  wxLog::SetActiveTarget(&log);
  wxLog::SetTimestamp(kLogTimestampFormat);

  std::vector<wxString> args = {"-com", port};
  for (const std::string& option : plan.options) args.push_back(wxString::FromUTF8(option));
  ConsoleOptions options;
  wxString problem;
  int status = kExitBadInput;
  if (ExtractConsoleOptions(args, options, problem)) {
    // The shared options, as the program's own command line.
    std::vector<wxString> all = {"loader-cli"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<wxChar*> argv;
    for (wxString& arg : all) argv.push_back(const_cast<wxChar*>(arg.wc_str()));
    CUpgradeSetup setup;
    setup.m_showError = [out](const wxString& text) {
      std::fprintf(out, "%s\n", static_cast<const char*>(text.utf8_str()));
    };
    if (setup.ParseCommandLine(static_cast<int>(argv.size()), argv.data())) {
      CConsoleHost::CatchInterrupt();
      CConsoleHost host(options, out, out, false, false);
      status = CConsoleRun(setup, options, host).Run();
    }
  } else {
    std::fprintf(out, "%s\n", static_cast<const char*>(problem.utf8_str()));
  }
  wxLogMessage("program end (status %d)", status);
  std::fflush(out);
  std::fflush(logFile);
  _exit(status);
}

// Reads both pipes to their end.
void Drain(int outFd, int logFd, std::string& output, std::string& log) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {logFd, POLLIN, 0}};
  std::string* sinks[2] = {&output, &log};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t count = read(fds[i].fd, buffer, sizeof buffer);
      if (count > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(count));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

CampaignRunResult RunConsoleLoader(CCampaignUnit& unit, const CampaignRunPlan& plan) {
  CampaignRunResult result;
  int outPipe[2];
  int logPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(logPipe, O_CLOEXEC) != 0) {
    result.output = "campaign: no pipe for the loader's output";
    return result;
  }
  const std::string port = plan.server != nullptr ? plan.server->Url() : unit.PortName();
  std::fflush(nullptr);
  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    close(outPipe[0]);
    close(logPipe[0]);
    RunChild(plan, port, outPipe[1], logPipe[1]);
  }
  close(outPipe[1]);
  close(logPipe[1]);
  if (child < 0) {
    close(outPipe[0]);
    close(logPipe[0]);
    result.output = "campaign: the loader could not be started";
    return result;
  }
  std::thread drain(Drain, outPipe[0], logPipe[0], std::ref(result.output), std::ref(result.log));

  const Clock::time_point end = start + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(plan.endAfterSeconds));
  Clock::time_point replugAt = Clock::time_point::max();
  Clock::time_point killAt = Clock::time_point::max();
  Clock::time_point serverBackAt = Clock::time_point::max();
  bool serverFailed = false;
  int waitStatus = 0;
  for (;;) {
    if (waitpid(child, &waitStatus, WNOHANG) == child) break;
    const Clock::time_point now = Clock::now();
    if (unit.IsUnplugged() && plan.adapter != CampaignAdapter::kGone) {
      if (replugAt == Clock::time_point::max()) {
        replugAt = now + std::chrono::milliseconds(plan.replugAfterMs);
      } else if (now >= replugAt) {
        unit.Replug(plan.adapter == CampaignAdapter::kNewName);
        replugAt = Clock::time_point::max();
      }
    }
    if (plan.server != nullptr && unit.LineFaultDue() && !serverFailed) {
      serverFailed = true;
      serverBackAt = FailServer(plan, now);
    } else if (now >= serverBackAt) {
      MendServer(plan);
      serverBackAt = Clock::time_point::max();
    }
    if (!result.interrupted && (unit.InterruptDue() || now >= end)) {
      kill(child, SIGINT);
      result.interrupted = true;
      killAt = now + kKillAfterInterrupt;
    }
    if (now >= killAt && !result.killed) {
      kill(child, SIGKILL);
      result.killed = true;
    }
    std::this_thread::sleep_for(kWatchStep);
  }
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // A run that gave up before the server came back leaves it to the user's next run.
  if (serverBackAt != Clock::time_point::max()) MendServer(plan);
  drain.join();
  if (!result.killed && WIFEXITED(waitStatus)) result.status = WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) result.killed = true;
  return result;
}
