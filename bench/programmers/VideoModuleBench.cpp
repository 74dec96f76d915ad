// The ZP61, ZP41 MCU and ZP41 VXP loads at 115200 baud with the exact pacer and modules that
// answer at once. Per run: the time from "Main.Upgrade=Boot" to the result against the
// protocol limit, and the block transfers alone against their wire time; each case at
// real-time priority (SCHED_FIFO 10, as root) and at normal priority.
//
// The limit counts every byte the loader sends, and every byte the module sends while the
// loader has nothing in flight (all but the block acknowledgements that overlap the next
// blocks: each transfer's last one does count), at baud / 10 bytes a second, plus the 100 ms
// pause before the module loader. The gauge glides run beside the exchange, so no loader
// waits them out. A transfer's wire time is its bytes and its last acknowledgement.
#include <benchmark/benchmark.h>
#include <wx/log.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "bench/support/SchedulingPriority.h"
#include "planning/UpgradeSetup.h"
#include "programmers/ModuleTransfer.h"
#include "programmers/Vxp1Programmer.h"
#include "programmers/Vxp2Programmer.h"
#include "programmers/Zp61Programmer.h"
#include "sim/SimUnit.h"
#include "sim/SimVideoMcu.h"
#include "sim/SimVxp.h"
#include "sim/SimZp61Module.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBaud = 115200;
constexpr double kBytesPerSecond = kBaud / 10.0;
constexpr double kBeforeLoaderSeconds = CModuleTransfer::kBeforeLoaderMs / 1000.0;
constexpr size_t kAckBytes = 2;

// Times each block transfer: SendBlocks shows 0 % before its first block and updates the
// time-left note after every block and once more after its last acknowledgement; the next
// phase, glide, label or final gauge value ends it.
class TimingHost : public CRunHost {
 public:
  bool Pause(int milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return true;
  }
  bool IsClosing() override { return false; }
  void SetLabel(const wxString&) override { EndTransfer(); }
  void SetGauge(int percent) override {
    if (percent == 0 && !m_inTransfer) {
      m_inTransfer = true;
      m_start = m_last = Clock::now();
    } else if (percent < 0 || percent >= 100) {
      EndTransfer();
    }
  }
  void AnimateGauge(int, int) override { EndTransfer(); }
  void SetPhases(const std::vector<double>&) override {}
  void SetPhase(int) override { EndTransfer(); }
  void ShowTimeLeft(int) override {
    if (m_inTransfer) m_last = Clock::now();
  }
  Answer Ask(Question, const QuestionFacts&) override { return Answer::Cancel; }

  void EndTransfer() {
    if (!m_inTransfer) return;
    m_inTransfer = false;
    transferSeconds += std::chrono::duration<double>(m_last - m_start).count();
  }

  double transferSeconds = 0;

 private:
  bool m_inTransfer = false;
  Clock::time_point m_start;
  Clock::time_point m_last;
};

// A transfer of bytes in blocks of blockSize: its block count.
size_t Blocks(size_t bytes, size_t blockSize) { return (bytes + blockSize - 1) / blockSize; }

struct Transfers {
  size_t bytes = 0;   // data sent in blocks
  size_t blocks = 0;  // acknowledgements
  size_t count = 0;   // SendBlocks calls with data
  void Add(size_t length, size_t blockSize) {
    if (length == 0) return;
    bytes += length;
    blocks += Blocks(length, blockSize);
    ++count;
  }
};

// One run of a programmer against its module per iteration.
void TimeLoad(benchmark::State& state, CSimModule module, std::shared_ptr<CSimModulePiece> piece,
              const std::function<void(CUpgradeSetup&)>& prepare,
              const std::function<Transfers(CUpgradeSetup&)>& transfers,
              const std::function<bool(CUpgradeSetup&, CModuleTransfer&)>& run) {
  wxLogNull quiet;
  CSimUnit unit;
  if (!unit.IsOk()) return state.SkipWithError("the simulated unit did not start");
  unit.AddModule(module, piece);
  unit.SetPacingBaud(kBaud);
  CUpgradeSetup setup;
  prepare(setup);
  setup.m_port = std::make_unique<CComPort>();
  if (!setup.m_port->Open(unit.SlavePath(), kBaud)) return state.SkipWithError("no port");
  const Transfers blocks = transfers(setup);
  double limitSeconds = 0;
  double wireSeconds = 0;
  double seconds = 0;
  double transferSeconds = 0;
  for (auto _ : state) {
    TimingHost host;
    CModuleTransfer transfer(*setup.m_port, host);
    const size_t sentBefore = unit.Transcript().ReceivedByteCount();
    const size_t answeredBefore = unit.Transcript().SentByteCount();
    const Clock::time_point start = Clock::now();
    const bool ok = run(setup, transfer);
    host.EndTransfer();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(elapsed);
    if (!ok) return state.SkipWithError("the load failed");
    const size_t sent = unit.Transcript().ReceivedByteCount() - sentBefore;
    const size_t answered = unit.Transcript().SentByteCount() - answeredBefore;
    const size_t overlapped = (blocks.blocks - blocks.count) * kAckBytes;
    limitSeconds = (sent + answered - overlapped) / kBytesPerSecond + kBeforeLoaderSeconds;
    wireSeconds = (blocks.bytes + blocks.count * kAckBytes) / kBytesPerSecond;
    seconds = elapsed;
    transferSeconds = host.transferSeconds;
    // The module reboots into its text protocol before the next run.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    setup.m_port->Purge();
  }
  state.counters["limit_s"] = limitSeconds;
  state.counters["step_s"] = seconds;
  state.counters["step_ratio"] = limitSeconds / seconds;
  state.counters["wire_s"] = wireSeconds;
  state.counters["transfer_s"] = transferSeconds;
  state.counters["transfer_ratio"] = wireSeconds / transferSeconds;
}

void BM_Zp61(benchmark::State& state, benchsupport::Priority level) {
  // Before the simulated unit starts, so its threads take the same policy.
  const benchsupport::ScopedPriority priority(state, level);
  if (!priority.IsOk()) return;
  TimeLoad(
      state, CSimModule::kZp61, std::make_shared<CSimZp61Module>(),
      [](CUpgradeSetup& setup) { setup.m_zp61.SelectByVideo(VIDEO_ZP61); },
      [](CUpgradeSetup& setup) {
        Transfers t;
        for (int i = 0; i < CZp61Programmer::kSectionCount; ++i) {
          t.Add(setup.m_zp61.GetImageSize(i), CZp61Programmer::kSections[i].blockBytes);
        }
        return t;
      },
      [](CUpgradeSetup& setup, CModuleTransfer& transfer) {
        return CZp61Programmer(setup, transfer).Run();
      });
}

void BM_Vxp1(benchmark::State& state, benchsupport::Priority level) {
  // Before the simulated unit starts, so its threads take the same policy.
  const benchsupport::ScopedPriority priority(state, level);
  if (!priority.IsOk()) return;
  TimeLoad(
      state, CSimModule::kVideoMcu, std::make_shared<CSimVideoMcu>(), [](CUpgradeSetup&) {},
      [](CUpgradeSetup& setup) {
        Transfers t;
        t.Add(setup.m_vxp1.GetImageSize(0), CVxp1Programmer::kBlockBytes);
        return t;
      },
      [](CUpgradeSetup& setup, CModuleTransfer& transfer) {
        return CVxp1Programmer(setup, transfer).Run();
      });
}

void BM_Vxp2(benchmark::State& state, benchsupport::Priority level) {
  // Before the simulated unit starts, so its threads take the same policy.
  const benchsupport::ScopedPriority priority(state, level);
  if (!priority.IsOk()) return;
  TimeLoad(
      state, CSimModule::kVideoVxp, std::make_shared<CSimVxp>(), [](CUpgradeSetup&) {},
      [](CUpgradeSetup& setup) {
        Transfers t;
        const size_t head = CVxp2Programmer::kParallelHeadBytes;
        t.Add(setup.m_vxp2.GetImageSize(CVxp2Programmer::kSerialFlash),
              CVxp2Programmer::kBlockBytes);
        t.Add(setup.m_vxp2.GetImageSize(CVxp2Programmer::kParallelFlash) - head,
              CVxp2Programmer::kBlockBytes);
        t.Add(head, CVxp2Programmer::kBlockBytes);
        return t;
      },
      [](CUpgradeSetup& setup, CModuleTransfer& transfer) {
        return CVxp2Programmer(setup, transfer).Run();
      });
}

[[maybe_unused]] const bool g_zp61 = benchsupport::RegisterAtBothPriorities(
    "BM_Zp61", BM_Zp61, [](benchmark::internal::Benchmark* b) {
      b->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
    });
[[maybe_unused]] const bool g_vxp1 = benchsupport::RegisterAtBothPriorities(
    "BM_Vxp1", BM_Vxp1, [](benchmark::internal::Benchmark* b) {
      b->UseManualTime()->Iterations(2)->Unit(benchmark::kSecond);
    });
[[maybe_unused]] const bool g_vxp2 = benchsupport::RegisterAtBothPriorities(
    "BM_Vxp2", BM_Vxp2, [](benchmark::internal::Benchmark* b) {
      b->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
    });

}  // namespace
