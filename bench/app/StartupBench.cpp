// What the built-in data costs the real program at start-up: time from spawn to the first
// idle of an event loop and peak RSS, with the data linked in against the same program with
// empty data. Needs a display: run under xvfb-run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "bench/support/ProbeProcess.h"

namespace {

constexpr int kPairedRuns = 60;
constexpr double kPageKb = 4.0;

struct ProbeResult {
  long long startToIdleNs = 0;
  long long cpuUs = 0;  // user and system time of the probe up to its first idle
  long peakRssKb = 0;
  long dataPagesPresent = 0;  // pages of the built-in data in the probe's page table
  long dataPagesSpanned = 0;
};

// Spawns the probe (in the current directory, which receives its log.txt) and reads back
// what it measured at its first idle.
bool RunProbe(const char* exe, const char* option, ProbeResult& result) {
  std::vector<std::string> args = {exe};
  if (*option) args.push_back(option);
  std::string line;
  return benchsupport::RunForLine(
             args, {"LOADER_PROBE_SPAWN_NS=" + std::to_string(benchsupport::MonotonicNs())},
             line) &&
         std::sscanf(line.c_str(), "%lld %lld %ld %ld %ld", &result.startToIdleNs, &result.cpuUs,
                     &result.peakRssKb, &result.dataPagesPresent, &result.dataPagesSpanned) == 5;
}

using benchsupport::Median;

// Both programs spawned alternately, so machine load hits them alike; medians resist the
// occasional slow start on a shared machine.
void BM_LoaderStartupPaired(benchmark::State& state, const char* option) {
  std::vector<long long> emptyNs, fullNs, emptyCpuUs, fullCpuUs;
  std::vector<long> emptyRss, fullRss;
  ProbeResult full;
  for (auto _ : state) {
    ProbeResult empty;
    if (!RunProbe(PROBE_EMPTY, option, empty) || !RunProbe(PROBE_FULL, option, full)) {
      state.SkipWithError("probe failed (is there a display?)");
      return;
    }
    emptyNs.push_back(empty.startToIdleNs);
    fullNs.push_back(full.startToIdleNs);
    emptyCpuUs.push_back(empty.cpuUs);
    fullCpuUs.push_back(full.cpuUs);
    emptyRss.push_back(empty.peakRssKb);
    fullRss.push_back(full.peakRssKb);
  }
  const double emptyMs = Median(emptyNs) / 1e6, fullMs = Median(fullNs) / 1e6;
  state.counters["empty_data_ms"] = emptyMs;
  state.counters["builtin_data_ms"] = fullMs;
  state.counters["added_ms"] = fullMs - emptyMs;
  state.counters["added_cpu_ms"] = (Median(fullCpuUs) - Median(emptyCpuUs)) / 1e3;
  state.counters["empty_peak_rss_kb"] = Median(emptyRss);
  state.counters["builtin_peak_rss_kb"] = Median(fullRss);
  state.counters["added_peak_rss_kb"] = Median(fullRss) - Median(emptyRss);
  state.counters["data_touched_kb"] = double(full.dataPagesPresent) * kPageKb;
  state.counters["data_linked_kb"] = double(full.dataPagesSpanned) * kPageKb;
}

}  // namespace

// A plain start shows the licence (its page is built-in data, empty in the empty build); a
// file-programming option goes straight to the wizard, so only the linked data differs.
BENCHMARK_CAPTURE(BM_LoaderStartupPaired, licence, "")
    ->Iterations(kPairedRuns)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoaderStartupPaired, file_option, "-lumora")
    ->Iterations(kPairedRuns)
    ->Unit(benchmark::kMillisecond);
