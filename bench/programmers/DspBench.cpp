// The DSP board and DQ86 module loads at 115200 baud against simulated modules that answer
// at once, with the unit's exact line-rate pacer: each run from "Main.Upgrade=Boot" to its
// result, and the image transfer alone, as the share of the protocol's limit reached
// (limit / measured; 1.0 = the line never idles).
//
// The run's limit is every byte both ways at baud / 10 bytes a second plus the 100 ms the
// boot handshake waits before the module loader; limit_overlapped counts the DQ34 block
// answers that travel while later blocks go out only once (the line is full duplex).
//
// The pty wakes a blocked writer only when about 128 bytes (11 ms at this rate) are left
// to send, so on a loaded machine the figures measure the scheduler as much as the loader:
// run it on a quiet machine or at real-time priority (chrt -f 10 bench_programmers_dsp).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>
#include <wx/log.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "planning/UpgradeSetup.h"
#include "programmers/Crc32.h"
#include "programmers/Dq34Programmer.h"
#include "programmers/DspProgrammer.h"
#include "programmers/ModuleTransfer.h"
#include "serial/ComPort.h"
#include "sim/SimDq34.h"
#include "sim/SimDsp.h"
#include "sim/SimUnit.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/WaitFor.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBaud = 115200;
constexpr double kBytesPerSecond = kBaud / 10.0;
constexpr double kBeforeLoaderSeconds = CModuleTransfer::kBeforeLoaderMs / 1000.0;
constexpr uint32_t kMasterWords = 12288;
constexpr uint32_t kSlaveWords = 6144;
constexpr size_t kDq34Payload = 64 * 1024;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The time of the first event whose text starts with prefix, from index on.
Clock::time_point EventTime(const std::vector<CSimEvent>& events, size_t from,
                            const std::string& prefix) {
  for (size_t i = from; i < events.size(); ++i) {
    if (events[i].text.compare(0, prefix.size(), prefix) == 0) return events[i].time;
  }
  return Clock::time_point();
}

struct Rig {
  Rig() {
    unit.SetPacingBaud(kBaud);
    unit.AddModule(CSimModule::kDsp, dsp);
    unit.AddModule(CSimModule::kDq34, dq34);
    setup.m_port = std::make_unique<CComPort>();
    ok = unit.IsOk() && setup.m_port->Open(unit.SlavePath(), kBaud);
  }
  // Waits, untimed, until the unit speaks its text protocol again.
  bool BackToText() {
    return testsupport::WaitFor([this] { return unit.ActivePiece() == CSimPiece::kTextPiece; },
                                std::chrono::seconds(10));
  }

  CSimUnit unit;
  std::shared_ptr<CSimDsp> dsp = std::make_shared<CSimDsp>();
  std::shared_ptr<CSimDq34> dq34 = std::make_shared<CSimDq34>();
  CUpgradeSetup setup;
  testsupport::RecordingHost host;
  bool ok = false;
};

// One timed run per iteration. transfer(events, from) gives the transfer's wire seconds and
// its measured seconds from the unit's records of that run.
void TimeRuns(
    benchmark::State& state, Rig& rig, const std::function<bool()>& run,
    const std::function<void(const std::vector<CSimEvent>&, size_t, double&, double&)>& transfer,
    double overlappedBytes) {
  double runRatio = 0, runRatioOverlapped = 0, transferRatio = 0, limitSeconds = 0;
  for (auto _ : state) {
    const size_t eventsBefore = rig.unit.Transcript().Events().size();
    const size_t inBefore = rig.unit.Transcript().ReceivedByteCount();
    const size_t outBefore = rig.unit.Transcript().SentByteCount();
    const Clock::time_point start = Clock::now();
    const bool ok = run();
    const double elapsed = Seconds(Clock::now() - start);
    state.SetIterationTime(elapsed);
    if (!ok) return state.SkipWithError("the load failed");
    const double bytes = static_cast<double>(rig.unit.Transcript().ReceivedByteCount() - inBefore +
                                             rig.unit.Transcript().SentByteCount() - outBefore);
    const double limit = bytes / kBytesPerSecond + kBeforeLoaderSeconds;
    limitSeconds += limit;
    runRatio += limit / elapsed;
    runRatioOverlapped += (limit - overlappedBytes / kBytesPerSecond) / elapsed;
    double wire = 0, measured = 0;
    transfer(rig.unit.Transcript().Events(), eventsBefore, wire, measured);
    transferRatio += wire / measured;
    if (!rig.BackToText()) return state.SkipWithError("the unit did not come back");
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["run_ratio"] = runRatio / n;
  state.counters["run_ratio_overlapped"] = runRatioOverlapped / n;
  state.counters["transfer_ratio"] = transferRatio / n;
  state.counters["limit_s"] = limitSeconds / n;
}

void BM_DspLoad(benchmark::State& state) {
  wxLogNull quiet;
  Rig rig;
  if (!rig.ok) return state.SkipWithError("the simulated unit did not start");
  std::vector<uint32_t> master(kMasterWords), slave(kSlaveWords);
  for (uint32_t i = 0; i < kMasterWords; ++i) master[i] = i * 2654435761u;
  for (uint32_t i = 0; i < kSlaveWords; ++i) slave[i] = ~i * 40503u;
  CDspImageSet set;
  set.mask = 3;
  set.images = {{reinterpret_cast<const uint8_t*>(master.data()), kMasterWords},
                {reinterpret_cast<const uint8_t*>(slave.data()), kSlaveWords}};
  set.weights = {0.5, 0.4, 0.1};
  set.checksumTimeMs = 4000;
  CModuleTransfer transfer(*rig.setup.m_port, rig.host);
  TimeRuns(
      state, rig, [&] { return CDspProgrammer(rig.setup, transfer).Run(set); },
      [](const std::vector<CSimEvent>& events, size_t from, double& wire, double& measured) {
        // From the master's word count to the last slave word: the words, the slave's
        // "OK" and its count.
        wire = ((kMasterWords + kSlaveWords) * 4.0 + 2 + 4) / kBytesPerSecond;
        measured = Seconds(EventTime(events, from, "dsp: verifying") -
                           EventTime(events, from, "dsp: image 1:"));
      },
      0);
}

void BM_Dq34Load(benchmark::State& state) {
  wxLogNull quiet;
  Rig rig;
  if (!rig.ok) return state.SkipWithError("the simulated unit did not start");
  std::string payload(kDq34Payload, '\0');
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 131 + i / 97);
  // The module checks the header: the block count and the complement of the CRC-32.
  constexpr uint32_t blocks = kDq34Payload / CDq34Programmer::kBlockBytes;
  const uint32_t check = ~Crc32(payload.data(), payload.size());
  std::string image;
  for (const uint32_t v : {blocks, check}) {
    for (int shift = 24; shift >= 0; shift -= 8) image += static_cast<char>(v >> shift);
  }
  image += payload;
  char path[] = "/tmp/dq34benchXXXXXX";
  const int fd = mkstemp(path);
  const bool written =
      fd >= 0 && write(fd, image.data(), image.size()) == static_cast<ssize_t>(image.size());
  if (fd >= 0) close(fd);
  const bool loaded = written && rig.setup.m_dq34.LoadFromFile(path, 0);
  unlink(path);
  if (!loaded) return state.SkipWithError("the image file could not be made");
  CModuleTransfer transfer(*rig.setup.m_port, rig.host);
  TimeRuns(
      state, rig, [&] { return CDq34Programmer(rig.setup, transfer).Run(); },
      [](const std::vector<CSimEvent>& events, size_t from, double& wire, double& measured) {
        // From the header's answer to the last block: the answer leaving, then the payload.
        wire = (2 + kDq34Payload) / kBytesPerSecond;
        measured = Seconds(EventTime(events, from, "dq34: block " + std::to_string(blocks - 1)) -
                           EventTime(events, from, "dq34: header"));
      },
      2.0 * (blocks - 1));
}

BENCHMARK(BM_DspLoad)->Unit(benchmark::kSecond)->Iterations(2)->UseManualTime();
BENCHMARK(BM_Dq34Load)->Unit(benchmark::kSecond)->Iterations(2)->UseManualTime();

}  // namespace
