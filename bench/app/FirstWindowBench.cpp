// The loader's start-up against two wxWidgets programs spawned in turn on one display: one
// that only opens an empty dialog, and one that only shows the loader's first window built
// from toolkit calls. For each: time from spawn to the first window mapped (seen by this
// process as an X MapNotify) and to the first idle of an event loop (reported by the probe
// linked into all three), and the child's peak RSS. Needs a display: run under xvfb-run.
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/ProbeProcess.h"

namespace {

using benchsupport::MonotonicNs;

constexpr int kPairedRuns = 21;
// A start that has shown nothing by then has failed, machine load or not.
constexpr long long kStartLimitNs = 30'000'000'000LL;
constexpr int kPollSliceMs = 100;

struct StartFigures {
  long long mappedNs = 0;
  long long idleNs = 0;
  long peakRssKb = 0;
};

// Watches the screen's top-level windows: a MapNotify arrives for every window mapped on
// the root, which without a window manager is every program's own top-level window.
// Its connection also keeps the display from resetting between the runs: as in a desktop
// session, the toolkit's note of the display's GL visuals (a root window property) then
// outlives each program, and only the first start on the display pays for the GL probe.
class MapWatcher {
 public:
  MapWatcher() : m_display(XOpenDisplay(nullptr)) {
    if (m_display == nullptr) return;
    XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
    XSync(m_display, True);
  }
  ~MapWatcher() {
    if (m_display != nullptr) XCloseDisplay(m_display);
  }
  bool IsOk() const { return m_display != nullptr; }
  int Fd() const { return ConnectionNumber(m_display); }
  // Drops what earlier runs left, so the next map seen is the next child's.
  void Forget() {
    XSync(m_display, False);
    while (XPending(m_display) > 0) {
      XEvent event;
      XNextEvent(m_display, &event);
    }
  }
  // True when a top-level window (not a menu or tooltip) has been mapped since the last call.
  bool TakeMapped() {
    bool mapped = false;
    while (XPending(m_display) > 0) {
      XEvent event;
      XNextEvent(m_display, &event);
      if (event.type == MapNotify && !event.xmap.override_redirect) mapped = true;
    }
    return mapped;
  }

 private:
  Display* m_display;
};

// Spawns exe (in the current directory, which receives the loader's log.txt), waits until
// its first window is mapped and its probe has reported the first idle, then ends it.
bool TimeStart(MapWatcher& watcher, const char* exe, StartFigures& figures) {
  watcher.Forget();
  const long long spawned = MonotonicNs();
  int outFd = -1;
  const pid_t pid = benchsupport::SpawnProbe(
      {exe}, {"LOADER_PROBE_SPAWN_NS=" + std::to_string(spawned), "LOADER_PROBE_STAY=1"}, outFd);
  if (pid < 0) return false;
  std::string line;
  bool mapped = false, reported = false;
  while (!(mapped && reported) && MonotonicNs() - spawned < kStartLimitNs) {
    if (!mapped && watcher.TakeMapped()) {
      figures.mappedNs = MonotonicNs() - spawned;
      mapped = true;
      continue;
    }
    // Only what is still awaited: the display keeps sending events after the map.
    std::vector<pollfd> fds;
    if (!mapped) fds.push_back({watcher.Fd(), POLLIN, 0});
    if (!reported) fds.push_back({outFd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), kPollSliceMs) < 0) break;
    if (!reported && (fds.back().revents & (POLLIN | POLLHUP)) != 0) {
      char buffer[512];
      const ssize_t n = read(outFd, buffer, sizeof buffer);
      if (n <= 0) break;  // the probe ended without its line
      line.append(buffer, size_t(n));
      reported = line.find('\n') != std::string::npos;
    }
  }
  close(outFd);
  kill(pid, SIGKILL);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  // After a spawn ru_maxrss starts from this process's own peak, which is far smaller.
  figures.peakRssKb = usage.ru_maxrss;
  return mapped && reported && std::sscanf(line.c_str(), "%lld", &figures.idleNs) == 1;
}

using benchsupport::Median;

// Alternate spawns, so machine load hits all programs alike; medians resist the occasional
// slow start on a shared machine.
void BM_FirstWindow(benchmark::State& state) {
  MapWatcher watcher;
  if (!watcher.IsOk()) return state.SkipWithError("no display (run under xvfb-run -a)");
  std::vector<StartFigures> empty, licence, loader;
  for (auto _ : state) {
    empty.emplace_back();
    licence.emplace_back();
    loader.emplace_back();
    if (!TimeStart(watcher, EMPTY_DIALOG, empty.back()) ||
        !TimeStart(watcher, LICENCE_DIALOG, licence.back()) ||
        !TimeStart(watcher, LOADER_PROBE, loader.back())) {
      return state.SkipWithError("a program showed no window in time");
    }
  }
  // The median of one figure over the runs.
  auto median = [](const std::vector<StartFigures>& runs, auto field) {
    std::vector<double> values;
    for (const StartFigures& run : runs) values.push_back(double(run.*field));
    return Median(values);
  };
  const double emptyMappedMs = median(empty, &StartFigures::mappedNs) / 1e6;
  const double licenceMappedMs = median(licence, &StartFigures::mappedNs) / 1e6;
  const double loaderMappedMs = median(loader, &StartFigures::mappedNs) / 1e6;
  const double emptyIdleMs = median(empty, &StartFigures::idleNs) / 1e6;
  const double licenceIdleMs = median(licence, &StartFigures::idleNs) / 1e6;
  const double loaderIdleMs = median(loader, &StartFigures::idleNs) / 1e6;
  state.counters["empty_mapped_ms"] = emptyMappedMs;
  state.counters["licence_mapped_ms"] = licenceMappedMs;
  state.counters["loader_mapped_ms"] = loaderMappedMs;
  state.counters["mapped_gap_ms"] = loaderMappedMs - emptyMappedMs;
  state.counters["mapped_over_licence_ms"] = loaderMappedMs - licenceMappedMs;
  state.counters["empty_idle_ms"] = emptyIdleMs;
  state.counters["licence_idle_ms"] = licenceIdleMs;
  state.counters["loader_idle_ms"] = loaderIdleMs;
  state.counters["idle_gap_ms"] = loaderIdleMs - emptyIdleMs;
  state.counters["idle_over_licence_ms"] = loaderIdleMs - licenceIdleMs;
  state.counters["empty_peak_rss_kb"] = median(empty, &StartFigures::peakRssKb);
  state.counters["licence_peak_rss_kb"] = median(licence, &StartFigures::peakRssKb);
  state.counters["loader_peak_rss_kb"] = median(loader, &StartFigures::peakRssKb);
}

}  // namespace

// The loader starts as a user starts it: its first window is the licence.
BENCHMARK(BM_FirstWindow)->Iterations(kPairedRuns)->Unit(benchmark::kMillisecond);
