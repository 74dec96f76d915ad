// The display controller, LW82 and LW82R loads against the simulated unit, paced at 115200
// baud with modules that answer at once: each run from "Main.Upgrade=Boot" to its result
// against the protocol limit (every byte both ways at baud / 10 bytes per second, plus the
// 100 ms before the module loader), and the block transfer alone against the wire time of
// its bytes. The whole LW82R image (over ten minutes on the wire) runs unpaced; the LW82R
// sector checksums are timed on their own. The paced cases run at real-time priority
// (SCHED_FIFO 10, as root) and at normal priority, so machine load shows beside them.
#include <benchmark/benchmark.h>
#include <wx/log.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/SchedulingPriority.h"
#include "planning/UpgradeSetup.h"
#include "programmers/LcdProgrammer.h"
#include "programmers/Lw82Programmer.h"
#include "programmers/Lw82rProgrammer.h"
#include "serial/ComPort.h"
#include "sim/SimLcdController.h"
#include "sim/SimLw82Board.h"
#include "sim/SimLw82rBoard.h"
#include "sim/SimUnit.h"
#include "tests/support/RecordingHost.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBaud = 115200;
constexpr double kBytesPerSecond = kBaud / 10.0;
constexpr double kBeforeLoaderSeconds = 0.1;
const std::string kBootCommand = "\rMain.Upgrade=Boot\r";
const std::string kUpgradeOk = "Main.Upgrade=OK\r\n";

// Waits as the product does; notes when the block transfer ended.
class TimingHost : public testsupport::RecordingHost {
 public:
  void ShowTimeLeft(int seconds) override {
    if (seconds < 0) transferEnd = Clock::now();
  }

  Clock::time_point transferEnd;
};

// The bytes of one run, each way, beside the handshake's.
struct Traffic {
  size_t loader;      // module loader bytes
  size_t readyLine;   // with its CR LF
  size_t toModule;    // after the loader
  size_t fromModule;  // after the ready line
  size_t blockBytes;  // of the block transfer
  size_t blockCount;
};

double LimitSeconds(const Traffic& t) {
  const size_t out = kBootCommand.size() + t.loader + t.toModule;
  const size_t in = kUpgradeOk.size() + t.readyLine + t.fromModule;
  return (out + in) / kBytesPerSecond + kBeforeLoaderSeconds;
}

struct Bench {
  Bench(benchmark::State& state, benchsupport::Priority level, int pacingBaud)
      : priority(state, level) {
    unit.AddModule(CSimModule::kLcd, lcd);
    unit.AddModule(CSimModule::kLw82, lw82);
    unit.AddModule(CSimModule::kLw82r, lw82r);
    unit.SetPacingBaud(pacingBaud);
    setup.m_port = std::make_unique<CComPort>();
    ok = unit.IsOk() && setup.m_port->Open(unit.SlavePath(), kBaud);
    transfer = std::make_unique<CModuleTransfer>(*setup.m_port, host);
  }

  // When the unit last recorded a stage whose text ends with suffix, moved by bytes of
  // wire time.
  Clock::time_point StageTime(const std::string& suffix, double bytes) const {
    Clock::time_point last;
    for (const CSimEvent& e : unit.Transcript().Events()) {
      if (e.kind == CSimEventKind::kStage && e.text.size() >= suffix.size() &&
          e.text.compare(e.text.size() - suffix.size(), suffix.size(), suffix) == 0) {
        last = e.time + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>(bytes / kBytesPerSecond));
      }
    }
    return last;
  }
  // When "Main.Upgrade=Boot" went out: the unit had it one command's wire time later.
  Clock::time_point BootSent() const {
    return StageTime(": boot", -static_cast<double>(kBootCommand.size()));
  }
  // When the first block went out: once the module's "OK" to its request had arrived.
  Clock::time_point TransferStart() const { return StageTime(programStage, 2); }

  std::string programStage;  // the end of the module's stage before that "OK"

  // The board holds the LW82R image but for the first differing sectors.
  void HoldOnBoard(size_t differing) {
    std::string content(reinterpret_cast<const char*>(setup.m_lw82r.GetImageData(0)),
                        setup.m_lw82r.GetImageSize(0));
    for (size_t i = 0; i < differing; ++i) {
      const size_t at = (CLw82rProgrammer::kSectorCount - 1 - i) * CLw82rProgrammer::kSectorBytes;
      content[at] = static_cast<char>(~content[at]);
    }
    lw82r->Flash().Write(0, content);
  }

  // First, so the simulated unit's threads take its policy.
  benchsupport::ScopedPriority priority;
  CSimUnit unit;
  std::shared_ptr<CSimLcdController> lcd = std::make_shared<CSimLcdController>();
  std::shared_ptr<CSimLw82Board> lw82 = std::make_shared<CSimLw82Board>();
  std::shared_ptr<CSimLw82rBoard> lw82r = std::make_shared<CSimLw82rBoard>();
  CUpgradeSetup setup;
  TimingHost host;
  std::unique_ptr<CModuleTransfer> transfer;
  bool ok = false;
};

// One run per iteration with the step's figures as counters.
template <class Run>
void TimeRun(benchmark::State& state, Bench& bench, const Traffic& traffic, Run run) {
  wxLogNull quiet;
  if (!bench.ok) return state.SkipWithError("simulated unit did not start");
  for (auto _ : state) {
    bench.host.transferEnd = Clock::time_point();
    if (!run()) return state.SkipWithError("the load failed");
    const Clock::time_point end = Clock::now();
    const double seconds = std::chrono::duration<double>(end - bench.BootSent()).count();
    state.SetIterationTime(seconds);
    const double transfer =
        std::chrono::duration<double>(bench.host.transferEnd - bench.TransferStart()).count();
    // The blocks go one way while their acknowledgements come back; the last "OK" ends it.
    const double transferWire = (traffic.blockBytes + 2) / kBytesPerSecond;
    state.counters["step_s"] = seconds;
    state.counters["limit_s"] = LimitSeconds(traffic);
    state.counters["step_ratio"] = LimitSeconds(traffic) / seconds;
    state.counters["transfer_s"] = transfer;
    state.counters["transfer_wire_s"] = transferWire;
    state.counters["transfer_ratio"] = transfer > 0 ? transferWire / transfer : 0;
    // Back to the text protocol for the next iteration.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
}

void BM_LcdStep(benchmark::State& state, benchsupport::Priority level) {
  Bench bench(state, level, kBaud);
  if (!bench.priority.IsOk()) return;
  bench.programStage = " bytes";
  const size_t length = CLcdProgrammer::DownloadLength(bench.setup.m_lcd.GetImageData(0),
                                                       bench.setup.m_lcd.GetImageSize(0));
  const size_t blocks = length / CLcdProgrammer::kBlockBytes;
  const Traffic traffic{1527, 18, 8 + length, 2 + 2 * blocks + 4, length, blocks};
  TimeRun(state, bench, traffic,
          [&] { return CLcdProgrammer(bench.setup, *bench.transfer).Run(); });
}
[[maybe_unused]] const bool g_lcdstep = benchsupport::RegisterAtBothPriorities(
    "BM_LcdStep", BM_LcdStep, [](benchmark::internal::Benchmark* b) {
      b->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
    });

void BM_Lw82Step(benchmark::State& state, benchsupport::Priority level) {
  Bench bench(state, level, kBaud);
  if (!bench.priority.IsOk()) return;
  bench.programStage = " bytes";
  const size_t length = bench.setup.m_lw82.GetImageSize(0);
  const size_t blocks = length / CLw82Programmer::kBlockBytes;
  const Traffic traffic{2429, 19, 1 + length, 2 + 2 * blocks + 4, length, blocks};
  TimeRun(state, bench, traffic,
          [&] { return CLw82Programmer(bench.setup, *bench.transfer).Run(); });
}
[[maybe_unused]] const bool g_lw82step = benchsupport::RegisterAtBothPriorities(
    "BM_Lw82Step", BM_Lw82Step, [](benchmark::internal::Benchmark* b) {
      b->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
    });

// range(0): sectors that differ; range(1): pacing baud (0 = as fast as the pty goes).
void BM_Lw82rStep(benchmark::State& state, benchsupport::Priority level) {
  Bench bench(state, level, static_cast<int>(state.range(1)));
  if (!bench.priority.IsOk()) return;
  bench.programStage = "sectors flagged";
  const size_t sectors = static_cast<size_t>(state.range(0));
  const size_t length = sectors * CLw82rProgrammer::kSectorBytes;
  const size_t blocks = length / CLw82rProgrammer::kBlockBytes;
  const size_t checksums = CLw82rProgrammer::kSectorCount * 4;
  const Traffic traffic{2573,
                        20,
                        1 + CLw82rProgrammer::kSectorCount + length,
                        checksums + 2 + 2 * blocks + checksums,
                        length,
                        blocks};
  TimeRun(state, bench, traffic, [&] {
    bench.HoldOnBoard(sectors);
    return CLw82rProgrammer(bench.setup, *bench.transfer).Run();
  });
}
BENCHMARK_CAPTURE(BM_Lw82rStep, realtime, benchsupport::Priority::kRealTime)
    ->Args({1, kBaud})
    ->Args({1, 0})
    ->Args({112, 0})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
// Unpaced runs measure the pty, not the line: only the paced one at normal priority.
BENCHMARK_CAPTURE(BM_Lw82rStep, normal, benchsupport::Priority::kNormal)
    ->Args({1, kBaud})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// The sector checksums of the image: one pass of 112 over 7 MiB per iteration, which is
// all the step computes (both of its comparisons use them).
void BM_Lw82rSectorCrcs(benchmark::State& state) {
  CUpgradeSetup setup;
  const uint8_t* image = setup.m_lw82r.GetImageData(0);
  for (auto _ : state) benchmark::DoNotOptimize(CLw82rProgrammer::SectorCrcs(image));
  state.SetBytesProcessed(state.iterations() * CLw82rProgrammer::kImageBytes);
  state.counters["result_bytes"] = sizeof(CLw82rProgrammer::SectorChecksums);
}
BENCHMARK(BM_Lw82rSectorCrcs)->Unit(benchmark::kMillisecond);

}  // namespace
