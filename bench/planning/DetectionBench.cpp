// Detection time in normal mode with 1, 4 and 8 simulated ports, against the figure the
// side-by-side probe promises: a 50 ms break per port plus 600 ms of waiting in all. The
// unit answers on the last port; the others hold silent units.
#include <benchmark/benchmark.h>
#include <wx/log.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "planning/PortList.h"
#include "planning/UnitDetector.h"
#include "planning/UpgradeSetup.h"
#include "tests/planning/SimPorts.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kBreakMsPerPort = 50;
constexpr double kWaitMs = 600;  // 500 ms after the breaks, 100 ms for the answers
constexpr double kSettleAfterOpenMs = 100;
constexpr double kBootLoaderSearchMs = 2 * (16 * 20 + 100) + 2000;

class SleepingHost : public CRunHost {
 public:
  bool Pause(int milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return true;
  }
  bool IsClosing() override { return false; }
  void SetLabel(const wxString&) override {}
  void SetGauge(int) override {}
  void AnimateGauge(int, int) override {}
  void SetPhases(const std::vector<double>&) override {}
  void SetPhase(int) override {}
  void ShowTimeLeft(int) override {}
  Answer Ask(Question, const QuestionFacts&) override { return Answer::Cancel; }
};

struct Bench {
  explicit Bench(int portCount) {
    for (int i = 1; i <= portCount; ++i) {
      CSimUnit& unit = ports.AddUnit("COM" + std::to_string(i));
      if (i < portCount) unit.Text().SetSilent(true);
    }
  }
  detecttest::SimPorts ports;
  CUpgradeSetup setup;
  SleepingHost host;
};

// Times one detection part per iteration on portCount ports, against expectedMs.
// prepare runs untimed before it; part returns whether it came out as the case expects.
template <class Prepare, class Part>
void TimeDetection(benchmark::State& state, bool fromFile, double expectedMs, Prepare prepare,
                   Part part) {
  wxLogNull quiet;
  Bench bench(static_cast<int>(state.range(0)));
  if (!bench.ports.IsOk()) return state.SkipWithError("simulated units did not start");
  bench.setup.m_fromFile = fromFile;
  for (auto _ : state) {
    CUnitDetector detector(bench.setup, bench.host);
    prepare(detector);
    const Clock::time_point start = Clock::now();
    const bool expected = part(detector);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (!expected) return state.SkipWithError("the search did not end as expected");
    bench.setup.m_port.reset();
    bench.setup.m_portName.clear();
  }
  state.counters["expected_ms"] = expectedMs;
}

void OpenAll(CUnitDetector& detector) { detector.OpenCandidates(ListCandidatePorts()); }
void NothingToPrepare(CUnitDetector&) {}

// The normal-mode search alone: breaks, waits, queries and answers over open ports.
void BM_NormalModeSearch(benchmark::State& state) {
  TimeDetection(state, false, kBreakMsPerPort * state.range(0) + kWaitMs, OpenAll,
                [](CUnitDetector& detector) { return detector.SearchNormalMode(); });
}

// The whole probe when the boot-loader search does not run (program-from-file mode
// without the main firmware): opening, the settle pause and the normal-mode search.
void BM_NormalModeProbe(benchmark::State& state) {
  TimeDetection(state, true, kSettleAfterOpenMs + kBreakMsPerPort * state.range(0) + kWaitMs,
                NothingToPrepare, [](CUnitDetector& detector) { return detector.ProbePorts(); });
}

// A boot-loader search that finds nothing (every unit in normal mode): two attempts of
// sixteen 20 ms pauses and a 100 ms pause, 2000 ms apart, whatever the number of ports.
void BM_BootLoaderSearchFindingNothing(benchmark::State& state) {
  TimeDetection(state, false, kBootLoaderSearchMs, OpenAll,
                [](CUnitDetector& detector) { return !detector.SearchBootLoader(); });
}

BENCHMARK(BM_NormalModeSearch)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalModeProbe)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BootLoaderSearchFindingNothing)
    ->Arg(1)
    ->Arg(8)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
