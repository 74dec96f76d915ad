// Start-up benchmarks run small probe programs: the clock both sides share, the probe's own
// peak RSS, and spawning a probe, to read the one line it prints or to watch it further.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

extern char** environ;

namespace benchsupport {

// CLOCK_MONOTONIC, comparable between the spawning process and the probe.
inline long long MonotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// Peak resident set of this process image in kB. ru_maxrss cannot stand in: after a spawn it
// still holds the spawning process's peak, so it cannot show a few hundred kB.
inline long PeakRssKb() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, f)) {
    if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
  }
  std::fclose(f);
  return kb;
}

// The median of values (0 for none): it resists the occasional slow start on a shared machine.
template <class T>
double Median(std::vector<T> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return double(values[values.size() / 2]);
}

// Starts args[0] with args and the environment plus extraEnv, its standard output on a pipe
// whose reading end goes to outFd. Returns the child's pid, or -1 when it cannot start.
inline pid_t SpawnProbe(const std::vector<std::string>& args,
                        const std::vector<std::string>& extraEnv, int& outFd) {
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> envp, argv;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStore = args;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    return -1;
  }
  outFd = out[0];
  return pid;
}

// Runs args[0] with args and the environment plus extraEnv, and reads the first line of its
// standard output. False when it cannot start, prints nothing or does not exit with 0.
inline bool RunForLine(const std::vector<std::string>& args,
                       const std::vector<std::string>& extraEnv, std::string& line) {
  int outFd = -1;
  const pid_t pid = SpawnProbe(args, extraEnv, outFd);
  if (pid < 0) return false;
  line.clear();
  char buffer[4096];
  FILE* f = fdopen(outFd, "r");
  if (!f) close(outFd);
  const bool read = f && std::fgets(buffer, sizeof buffer, f);
  if (read) line = buffer;
  if (f) std::fclose(f);
  int status = 0;
  waitpid(pid, &status, 0);
  return read && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace benchsupport
