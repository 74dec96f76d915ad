// The console loader's main firmware load, as a separate process, against a simulated unit
// whose line runs at exactly 115200 baud: the time from "Main.Upgrade=Boot" to the checksum
// against the protocol limit (the bytes both ways in that time at the line rate plus the
// 100 ms the unit is given before the loader), the process's CPU time in that time as a
// share of it, and the process's peak memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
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

// What the unit's service thread saw of one load.
struct Marks {
  std::mutex lock;
  pid_t pid = -1;
  Clock::time_point boot{}, checksum{};
  size_t bytesAtBoot = 0, bytesAtChecksum = 0;
  double cpuAtBoot = 0, cpuAtChecksum = 0;
};

void BM_ConsoleMainLoad(benchmark::State& state) {
  CSimUnit unit;
  unit.SetPacingBaud(kBaud);
  if (!unit.IsOk()) return state.SkipWithError("simulated unit did not start");
  Marks marks;
  CSimTranscript& transcript = unit.Transcript();
  transcript.SetListener([&](const CSimEvent& event) {
    const bool boot = event.kind == CSimEventKind::kReceivedLine &&
                      event.text.find("Main.Upgrade=Boot") != std::string::npos;
    const bool checksum =
        event.kind == CSimEventKind::kStage && event.text.find("checksum") != std::string::npos;
    if (!boot && !checksum) return;
    const size_t bytes = transcript.ReceivedByteCount() + transcript.SentByteCount();
    std::lock_guard<std::mutex> hold(marks.lock);
    const double cpu = ProcessCpuSeconds(marks.pid);
    if (boot) {
      marks.boot = event.time;
      marks.bytesAtBoot = bytes;
      marks.cpuAtBoot = cpu;
    } else {
      marks.checksum = event.time;
      marks.bytesAtChecksum = bytes;
      marks.cpuAtChecksum = cpu;
    }
  });
  for (auto _ : state) {
    std::vector<std::string> args = {LOADER_CLI, "-com",     unit.SlavePath(),
                                     "-mcu",     MAIN_IMAGE, "-fast"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    {
      std::lock_guard<std::mutex> hold(marks.lock);
      marks.boot = marks.checksum = Clock::time_point{};
      if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
      marks.pid = pid;
    }
    posix_spawn_file_actions_destroy(&actions);
    if (pid < 0) return state.SkipWithError("loader-cli did not start");
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return state.SkipWithError("load failed");
    std::lock_guard<std::mutex> hold(marks.lock);
    if (marks.boot == Clock::time_point{} || marks.checksum == Clock::time_point{}) {
      return state.SkipWithError("no load seen");
    }
    const double seconds = std::chrono::duration<double>(marks.checksum - marks.boot).count();
    state.SetIterationTime(seconds);
    const double limit = WireSeconds(double(marks.bytesAtChecksum - marks.bytesAtBoot)) +
                         CModuleTransfer::kBeforeLoaderMs / 1000.0;
    state.counters["load_s"] = seconds;
    state.counters["limit_s"] = limit;
    state.counters["ratio"] = limit / seconds;
    state.counters["cpu_pct"] = 100.0 * (marks.cpuAtChecksum - marks.cpuAtBoot) / seconds;
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024.0;
  }
}
BENCHMARK(BM_ConsoleMainLoad)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
