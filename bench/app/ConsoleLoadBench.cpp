// The console loader's main firmware load, as a separate process, against a simulated unit
// whose line runs at exactly 115200 baud: the time from "Main.Upgrade=Boot" to the checksum
// against the protocol limit (the bytes both ways in that time at the line rate plus the
// 100 ms the unit is given before the loader), the process's CPU time in that time as a
// share of it, and the process's peak memory; and four units loaded side by side against
// one alone. The loaders run in a scratch folder that is also their data folder, so their log
// files and run history never reach the user's own.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "programmers/ModuleTransfer.h"
#include "sim/SimUnit.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBaud = 115200;

double WireSeconds(double bytes) { return bytes * 10.0 / kBaud; }

// User and system time of process pid so far, in seconds.
double ProcessCpuSeconds(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return 0;
  char line[1024] = {};
  const bool read = std::fgets(line, sizeof line, file) != nullptr;
  std::fclose(file);
  if (!read) return 0;
  // Fields 14 and 15 (utime, stime) follow the command name, which ends at the last ')'.
  const char* rest = std::strrchr(line, ')');
  unsigned long user = 0, system = 0;
  if (rest == nullptr ||
      std::sscanf(rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user,
                  &system) != 2) {
    return 0;
  }
  return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

// A folder under /tmp for the benchmark's loaders, removed with what they wrote at the end.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = "/tmp/loader_console_bench_XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

const ScratchFolder& Scratch() {
  static const ScratchFolder folder;
  return folder;
}

// One simulated unit paced at the line rate and the console loader loading its main firmware
// as a separate process; the unit's service thread marks the load's start and end.
class PacedMainLoad {
 public:
  PacedMainLoad() {
    m_unit.SetPacingBaud(kBaud);
    CSimTranscript& transcript = m_unit.Transcript();
    transcript.SetListener([this, &transcript](const CSimEvent& event) {
      const bool boot = event.kind == CSimEventKind::kReceivedLine &&
                        event.text.find("Main.Upgrade=Boot") != std::string::npos;
      const bool checksum =
          event.kind == CSimEventKind::kStage && event.text.find("checksum") != std::string::npos;
      if (!boot && !checksum) return;
      const size_t bytes = transcript.ReceivedByteCount() + transcript.SentByteCount();
      std::lock_guard<std::mutex> hold(m_lock);
      const double cpu = ProcessCpuSeconds(m_pid);
      (boot ? m_boot : m_checksum) = Mark{event.time, bytes, cpu};
    });
  }
  ~PacedMainLoad() {
    m_unit.Transcript().SetListener(nullptr);
    // A benchmark that stopped on an error leaves loaders it started: none outlives its unit.
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }

  bool IsOk() const { return m_unit.IsOk(); }

  // Starts the loader on the unit's line; false when it could not be started.
  bool Start() {
    std::vector<std::string> args = {LOADER_CLI, "-com",     m_unit.SlavePath(),
                                     "-mcu",     MAIN_IMAGE, "-fast"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (Scratch().Path().empty()) return false;
    std::vector<std::string> environment = {"XDG_DATA_HOME=" + Scratch().Path()};
    for (char** variable = environ; *variable != nullptr; ++variable) {
      if (std::strncmp(*variable, "XDG_DATA_HOME=", 14) != 0) environment.push_back(*variable);
    }
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, Scratch().Path().c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::lock_guard<std::mutex> hold(m_lock);
    m_boot = m_checksum = Mark{};
    if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
      m_pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return m_pid > 0;
  }

  // Waits for the loader; empty when the load succeeded and was seen whole, else why not.
  std::string Finish() {
    int status = 0;
    rusage usage{};
    wait4(m_pid, &status, 0, &usage);
    m_peakRssMb = double(usage.ru_maxrss) / 1024.0;
    std::lock_guard<std::mutex> hold(m_lock);
    m_pid = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "load failed";
    if (m_boot.time == Clock::time_point{} || m_checksum.time == Clock::time_point{}) {
      return "no load seen";
    }
    return std::string();
  }

  // Of the last load, once Finish has said it succeeded.
  double Seconds() const {
    return std::chrono::duration<double>(m_checksum.time - m_boot.time).count();
  }
  double LimitSeconds() const {
    return WireSeconds(double(m_checksum.bytes - m_boot.bytes)) +
           CModuleTransfer::kBeforeLoaderMs / 1000.0;
  }
  double CpuShare() const { return (m_checksum.cpu - m_boot.cpu) / Seconds(); }
  double PeakRssMb() const { return m_peakRssMb; }

 private:
  struct Mark {
    Clock::time_point time{};
    size_t bytes = 0;
    double cpu = 0;
  };

  CSimUnit m_unit;
  std::mutex m_lock;  // the marks and the pid, between the unit's thread and the benchmark
  pid_t m_pid = -1;
  Mark m_boot, m_checksum;
  double m_peakRssMb = 0;
};

void BM_ConsoleMainLoad(benchmark::State& state) {
  PacedMainLoad load;
  if (!load.IsOk()) return state.SkipWithError("simulated unit did not start");
  for (auto _ : state) {
    if (!load.Start()) return state.SkipWithError("loader-cli did not start");
    const std::string problem = load.Finish();
    if (!problem.empty()) return state.SkipWithError(problem.c_str());
    state.SetIterationTime(load.Seconds());
    state.counters["load_s"] = load.Seconds();
    state.counters["limit_s"] = load.LimitSeconds();
    state.counters["ratio"] = load.LimitSeconds() / load.Seconds();
    state.counters["cpu_pct"] = 100.0 * load.CpuShare();
    state.counters["peak_rss_mb"] = load.PeakRssMb();
  }
}
BENCHMARK(BM_ConsoleMainLoad)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);

// A bench of four units, each with its own loader, side by side: the first unit's load alone,
// then all four at once; each one's time against the one alone.
void BM_FourUnitsAtOnce(benchmark::State& state) {
  constexpr int kUnits = 4;
  std::vector<std::unique_ptr<PacedMainLoad>> loads;
  for (int i = 0; i < kUnits; ++i) {
    loads.push_back(std::make_unique<PacedMainLoad>());
    if (!loads.back()->IsOk()) return state.SkipWithError("simulated unit did not start");
  }
  for (auto _ : state) {
    if (!loads[0]->Start()) return state.SkipWithError("loader-cli did not start");
    std::string problem = loads[0]->Finish();
    if (!problem.empty()) return state.SkipWithError(problem.c_str());
    const double alone = loads[0]->Seconds();
    for (auto& load : loads) {
      if (!load->Start()) return state.SkipWithError("loader-cli did not start");
    }
    double slowest = 0;
    double highestCpu = 0;
    for (auto& load : loads) {
      problem = load->Finish();
      if (!problem.empty()) return state.SkipWithError(problem.c_str());
      slowest = std::max(slowest, load->Seconds());
      highestCpu = std::max(highestCpu, load->CpuShare());
    }
    state.SetIterationTime(slowest);
    state.counters["alone_s"] = alone;
    state.counters["slowest_of_4_s"] = slowest;
    state.counters["slowest_vs_alone_pct"] = 100.0 * (slowest / alone - 1.0);
    state.counters["first_vs_alone_pct"] = 100.0 * (loads[0]->Seconds() / alone - 1.0);
    state.counters["highest_cpu_pct"] = 100.0 * highestCpu;
  }
}
BENCHMARK(BM_FourUnitsAtOnce)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
