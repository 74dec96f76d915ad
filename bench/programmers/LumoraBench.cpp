// The Lumora card upgrade from "Main.Upgrade=Boot" to the card's success, with the line
// paced at 115200 baud, against what the dialogue cannot beat: every byte on the line in
// the order the exchange forces (8N1, so baud / 10 bytes a second), the 100 ms before the
// loader, the card's 5 s start-up and the card's own scripted waits. The card's status
// lines leave while it waits for its next one, so only the last of them counts. Each case
// runs at real-time priority (SCHED_FIFO 10, as root) and at normal priority.
#include <benchmark/benchmark.h>
#include <wx/log.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench/support/SchedulingPriority.h"
#include "catalogue/FirmwareCatalogue.h"
#include "planning/UpgradeSetup.h"
#include "programmers/LumoraUpgrade.h"
#include "programmers/LumoraView.h"
#include "programmers/ModuleTransfer.h"
#include "run/LongWait.h"
#include "sim/SimLumoraCard.h"
#include "sim/SimUnit.h"
#include "tests/support/RecordingHost.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBaud = 115200;
constexpr double kBytesPerMs = kBaud / 10 / 1000.0;
const std::string kModel = "Q86";

// Start is pressed before it is asked for; nothing is shown.
class PressedView : public CLumoraView {
 public:
  void ShowText(const wxString&) override {}
  void SetGauge(int) override {}
  void ArmButton(CardButton button) override { m_pressed = button == CardButton::Start; }
  bool IsButtonPressed() override { return m_pressed; }

 private:
  bool m_pressed = false;
};

// Framed as each side sends it: the loader's commands in CRs, the unit's lines with CR LF.
size_t Command(const std::string& text) { return text.size() + 2; }
size_t UnitLine(const std::string& text) { return text.size() + 2; }

double LimitMs(const CSimLumoraCard::Script& script) {
  size_t bytes = Command("Main.Upgrade=Boot") + UnitLine("Main.Upgrade=OK") +
                 GetBuiltin(BuiltinId::loader_lumora).size + UnitLine("Main.Upgrade=Lumora") +
                 sizeof CLumoraUpgrade::kStartBytes;
  double waitsMs = CModuleTransfer::kBeforeLoaderMs + CLumoraUpgrade::kCardStartMs;
  for (const CSimLumoraLine& line : script) {
    waitsMs += static_cast<double>(line.wait.count());
    if (line.kind == CSimLumoraLine::Kind::kAskModel) {
      bytes += UnitLine(line.text) + Command("Main.Model=" + kModel);
    } else if (line.kind == CSimLumoraLine::Kind::kAskTag) {
      bytes += UnitLine(line.text) + Command("Tag=" + CLumoraUpgrade::Tag().ToStdString());
    }
  }
  bytes += UnitLine(script.back().text);
  return waitsMs + static_cast<double>(bytes) / kBytesPerMs;
}

// One upgrade per iteration; the argument is the card's wait between its lines in ms.
void BM_LumoraUpgrade(benchmark::State& state, benchsupport::Priority level) {
  // Before the simulated unit starts, so its threads take the same policy.
  const benchsupport::ScopedPriority priority(state, level);
  if (!priority.IsOk()) return;
  wxLogNull quiet;
  SetLongWaitScaleForTesting(1.0);
  const CSimLumoraCard::Script script =
      CSimLumoraCard::UsbFound(3, std::chrono::milliseconds(state.range(0)));
  CSimUnit unit;
  if (!unit.IsOk()) return state.SkipWithError("the simulated unit did not start");
  auto card = std::make_shared<CSimLumoraCard>(kModel);
  card->SetScript(script);
  unit.AddModule(CSimModule::kLumora, card);
  unit.SetPacingBaud(kBaud);
  CUpgradeSetup setup;
  setup.m_unit.m_model = kModel;
  setup.m_port = std::make_unique<CComPort>();
  if (!setup.m_port->Open(unit.SlavePath(), kBaud)) return state.SkipWithError("no port");
  testsupport::RecordingHost host;
  CModuleTransfer transfer(*setup.m_port, host);
  const double limitMs = LimitMs(script);
  double totalMs = 0;
  for (auto _ : state) {
    PressedView view;
    CLumoraUpgrade upgrade(setup, transfer, view);
    const Clock::time_point start = Clock::now();
    const bool ok = upgrade.Run();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    totalMs += seconds * 1000;
    if (!ok) return state.SkipWithError(("the card failed: " + card->Failure()).c_str());
    // The card reboots into the text protocol before the next upgrade.
    state.PauseTiming();
    unit.Transcript().WaitUntil([&] { return unit.ActivePiece() == CSimPiece::kTextPiece; },
                                std::chrono::seconds(5));
    state.ResumeTiming();
  }
  state.counters["limit_ms"] = limitMs;
  state.counters["ratio"] = limitMs / (totalMs / static_cast<double>(state.iterations()));
}

[[maybe_unused]] const bool g_lumoraupgrade = benchsupport::RegisterAtBothPriorities(
    "BM_LumoraUpgrade", BM_LumoraUpgrade, [](benchmark::internal::Benchmark* b) {
      b->Arg(20)->Arg(200)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
    });

}  // namespace
