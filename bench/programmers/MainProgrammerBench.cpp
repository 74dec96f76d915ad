// The main firmware load against a simulated unit whose line runs at the emulated rate and
// whose loader answers at once: the step's time against the protocol limit (the bytes both
// ways at each rate plus the waits the protocol itself mandates), the transfer alone against
// its wire time, and the loader thread's CPU time while it runs. Each case runs at
// real-time priority (SCHED_FIFO 10, as root) and at normal priority.
#include <benchmark/benchmark.h>
#include <time.h>
#include <wx/log.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench/support/SchedulingPriority.h"
#include "data/BuiltinData.h"
#include "planning/UpgradeSetup.h"
#include "programmers/MainProgrammer.h"
#include "sim/SimBootLoader.h"
#include "sim/SimUnit.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/WaitFor.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kImageBytes = 0x40000;
constexpr size_t kAckBytes = 2 * (kImageBytes / 1024);
constexpr size_t kChecksumBytes = 4;

double WireSeconds(double bytes, int baud) { return bytes * 10.0 / baud; }

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

std::string Builtin(BuiltinId id) {
  const BuiltinBlob blob = GetBuiltin(id);
  return std::string(reinterpret_cast<const char*>(blob.data), blob.size);
}

struct Bench {
  explicit Bench(int paceBaud) {
    unit.SetPacingBaud(paceBaud);
    setup.m_fast = true;
    setup.m_selected.ParseBuildKey("Q86_LW82R");
    setup.SelectFirmware();
    setup.m_port = std::make_unique<CComPort>();
    ok = unit.IsOk() && setup.m_port->Open(unit.SlavePath(), 115200);
    transfer = std::make_unique<CModuleTransfer>(*setup.m_port, host);
  }
  size_t WireBytes() const {
    return unit.Transcript().ReceivedByteCount() + unit.Transcript().SentByteCount();
  }
  // Seconds from the first block the loader received to the checksum it answered.
  double TransferSeconds(size_t eventsBefore) const {
    const auto events = unit.Transcript().Events();
    Clock::time_point first{}, checksum{};
    for (size_t i = eventsBefore; i < events.size(); ++i) {
      const CSimEvent& e = events[i];
      if (e.kind == CSimEventKind::kBlock && first == Clock::time_point{}) first = e.time;
      if (e.kind == CSimEventKind::kStage && e.text.find("checksum") != std::string::npos)
        checksum = e.time;
    }
    return std::chrono::duration<double>(checksum - first).count();
  }
  bool BackToText() {
    return testsupport::WaitFor([&] { return unit.ActivePiece() == CSimPiece::kTextPiece; },
                                std::chrono::seconds(10));
  }

  CSimUnit unit;
  CUpgradeSetup setup;
  testsupport::RecordingHost host;
  std::unique_ptr<CModuleTransfer> transfer;
  bool ok = false;
};

void Report(benchmark::State& state, double seconds, double limitSeconds, double transfer,
            double transferWire, double cpu) {
  state.counters["step_s"] = seconds;
  state.counters["limit_s"] = limitSeconds;
  state.counters["ratio"] = limitSeconds / seconds;
  state.counters["transfer_s"] = transfer;
  state.counters["transfer_wire_s"] = transferWire;
  state.counters["transfer_ratio"] = transferWire / transfer;
  state.counters["cpu_pct"] = 100.0 * cpu / seconds;
}

// The normal path at 115200: "Main.Upgrade=Boot" to the checksum.
void BM_MainNormalPath(benchmark::State& state, benchsupport::Priority level) {
  // Before the simulated unit starts, so its threads take the same policy.
  const benchsupport::ScopedPriority priority(state, level);
  if (!priority.IsOk()) return;
  wxLogNull quiet;
  Bench bench(115200);
  if (!bench.ok) return state.SkipWithError("simulated unit did not start");
  for (auto _ : state) {
    const size_t bytesBefore = bench.WireBytes();
    const size_t eventsBefore = bench.unit.Transcript().Events().size();
    const double cpuBefore = ThreadCpuSeconds();
    const auto start = Clock::now();
    CMainProgrammer programmer(bench.setup, *bench.transfer);
    const bool ok = programmer.RunUpgrade();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = ThreadCpuSeconds() - cpuBefore;
    if (!ok) return state.SkipWithError("load failed");
    state.SetIterationTime(seconds);
    const double limit = WireSeconds(bench.WireBytes() - bytesBefore, 115200) +
                         CModuleTransfer::kBeforeLoaderMs / 1000.0;
    // The first block is complete when the transfer's clock starts.
    const double transferWire =
        WireSeconds(kImageBytes - 1024 + kAckBytes + kChecksumBytes, 115200);
    Report(state, seconds, limit, bench.TransferSeconds(eventsBefore), transferWire, cpu);
    if (!bench.BackToText()) return state.SkipWithError("unit did not come back");
  }
}
[[maybe_unused]] const bool g_mainnormalpath = benchsupport::RegisterAtBothPriorities(
    "BM_MainNormalPath", BM_MainNormalPath, [](benchmark::internal::Benchmark* b) {
      b->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);
    });

// The boot-loader path with the line paced at whatever rate the loader sets: 9600 for the
// version read and the rate change, 57600 for the ID check and the RAM program, 115200 for
// the main-firmware loader and the image.
void BM_MainBootLoaderPath(benchmark::State& state, benchsupport::Priority level) {
  // Before the simulated unit starts, so its threads take the same policy.
  const benchsupport::ScopedPriority priority(state, level);
  if (!priority.IsOk()) return;
  wxLogNull quiet;
  Bench bench(CSimUnit::kPaceAtSlaveRate);
  if (!bench.ok) return state.SkipWithError("simulated unit did not start");
  for (auto _ : state) {
    auto chip = bench.unit.StartBootLoader();
    chip->SetIdCode(Builtin(BuiltinId::mcu_id_code));
    testsupport::WaitFor([&] { return bench.unit.ActivePiece() == CSimBootLoader::kPieceName; });
    CMainProgrammer programmer(bench.setup, *bench.transfer);
    if (!programmer.SyncBootLoader()) return state.SkipWithError("no sync");
    const size_t eventsBefore = bench.unit.Transcript().Events().size();
    const double cpuBefore = ThreadCpuSeconds();
    const auto start = Clock::now();
    const bool ok = programmer.ProgramViaBootLoader();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = ThreadCpuSeconds() - cpuBefore;
    if (!ok) return state.SkipWithError("load failed");
    state.SetIterationTime(seconds);
    // 0xFB, 8 version bytes, 0xB3 and its echo at 9600; the ID check, the status read and
    // its 2 bytes, the download command at 57600; then the loader, its ready line, the
    // image, the acknowledgements and the checksum at 115200; and the 200 ms the RAM
    // program is given to start.
    const double ready = std::string("Main.Upgrade=MCU\r\n").size();
    const double limit =
        WireSeconds(1 + 8 + 1 + 1, 9600) + WireSeconds(12 + 1 + 2 + 172, 57600) +
        WireSeconds(2815 + ready + kImageBytes + kAckBytes + kChecksumBytes, 115200) +
        CMainProgrammer::kRamProgramStartMs / 1000.0;
    const double transferWire =
        WireSeconds(kImageBytes - 1024 + kAckBytes + kChecksumBytes, 115200);
    Report(state, seconds, limit, bench.TransferSeconds(eventsBefore), transferWire, cpu);
    if (!bench.BackToText()) return state.SkipWithError("unit did not come back");
  }
}
[[maybe_unused]] const bool g_mainbootloaderpath = benchsupport::RegisterAtBothPriorities(
    "BM_MainBootLoaderPath", BM_MainBootLoaderPath, [](benchmark::internal::Benchmark* b) {
      b->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);
    });

}  // namespace
