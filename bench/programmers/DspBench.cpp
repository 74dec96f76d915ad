// The DSP board and DQ86 module loads at 115200 baud against simulated modules that answer
// at once, with the unit's exact line-rate pacer: each run from "Main.Upgrade=Boot" to its
// result, and the image transfer alone, as the share of the protocol's limit reached
// (limit / measured; 1.0 = the line never idles). Beside each, the same figures of a
// minimal client that only follows the module's byte table (bench/support/ByteTableClient.h),
// run alternately with the loader against the same simulated unit.
//
// The run's limit is every byte both ways at baud / 10 bytes a second plus the 100 ms the
// boot handshake waits before the module loader; limit_overlapped counts the DQ34 block
// answers that travel while later blocks go out only once (the line is full duplex).
//
// The pty wakes a blocked writer only when about 128 bytes (11 ms at this rate) are left
// to send, so on a loaded machine the figures measure the scheduler as much as the loader:
// each case runs at real-time priority (SCHED_FIFO 10, as root) and at normal priority.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/ByteTableClient.h"
#include "bench/support/SchedulingPriority.h"
#include "data/BuiltinData.h"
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

// The boot handshake as its byte table gives it: the command, its answer, the pause the
// unit needs before the module loader, the loader and its ready line.
bool ReferenceHandshake(benchsupport::ByteTableClient& client, BuiltinId loaderId,
                        const std::string& readyLine) {
  const BuiltinBlob loader = GetBuiltin(loaderId);
  if (!client.Write("\rMain.Upgrade=Boot\r") ||
      !client.WaitForLine("Main.Upgrade=OK", CModuleTransfer::kBootAnswerTimeoutMs)) {
    return false;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(CModuleTransfer::kBeforeLoaderMs));
  return client.Write(loader.data, loader.size) &&
         client.WaitForLine(readyLine, CModuleTransfer::kBootAnswerTimeoutMs);
}

// Ratios summed over a case's iterations, for one client.
struct Ratios {
  double run = 0;
  double runOverlapped = 0;
  double transfer = 0;
};

// One timed run of the loader and one of the byte-table client per iteration, alternately
// on the same unit; the loader's time is the iteration's. transfer(events, from) gives the
// transfer's wire seconds and its measured seconds from the unit's records of that run.
void TimeRuns(
    benchmark::State& state, Rig& rig, const std::function<bool()>& run,
    const std::function<bool(benchsupport::ByteTableClient&)>& reference,
    const std::function<void(const std::vector<CSimEvent>&, size_t, double&, double&)>& transfer,
    double overlappedBytes) {
  Ratios loader, yardstick;
  double limitSeconds = 0;
  // Times one run and adds its ratios; false when it failed.
  auto timeOne = [&](const std::function<bool()>& one, Ratios& ratios, double& elapsed) {
    const size_t eventsBefore = rig.unit.Transcript().Events().size();
    const size_t inBefore = rig.unit.Transcript().ReceivedByteCount();
    const size_t outBefore = rig.unit.Transcript().SentByteCount();
    const Clock::time_point start = Clock::now();
    const bool ok = one();
    elapsed = Seconds(Clock::now() - start);
    if (!ok) return false;
    const double bytes = static_cast<double>(rig.unit.Transcript().ReceivedByteCount() - inBefore +
                                             rig.unit.Transcript().SentByteCount() - outBefore);
    const double limit = bytes / kBytesPerSecond + kBeforeLoaderSeconds;
    limitSeconds += limit / 2;
    ratios.run += limit / elapsed;
    ratios.runOverlapped += (limit - overlappedBytes / kBytesPerSecond) / elapsed;
    double wire = 0, measured = 0;
    transfer(rig.unit.Transcript().Events(), eventsBefore, wire, measured);
    ratios.transfer += wire / measured;
    return rig.BackToText();
  };
  for (auto _ : state) {
    double elapsed = 0, referenceElapsed = 0;
    if (!timeOne(run, loader, elapsed)) return state.SkipWithError("the load failed");
    state.SetIterationTime(elapsed);
    // The client takes the line while the loader's port is closed.
    rig.setup.m_port->Close();
    benchsupport::ByteTableClient client(rig.unit.SlavePath());
    const bool referenceOk =
        client.IsOk() && timeOne([&] { return reference(client); }, yardstick, referenceElapsed);
    if (!referenceOk) return state.SkipWithError("the byte-table client's load failed");
    if (!rig.setup.m_port->Open(rig.unit.SlavePath(), kBaud)) {
      return state.SkipWithError("the port did not open again");
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["run_ratio"] = loader.run / n;
  state.counters["run_ratio_overlapped"] = loader.runOverlapped / n;
  state.counters["transfer_ratio"] = loader.transfer / n;
  state.counters["client_run_ratio"] = yardstick.run / n;
  state.counters["client_run_ratio_overlapped"] = yardstick.runOverlapped / n;
  state.counters["client_transfer_ratio"] = yardstick.transfer / n;
  state.counters["limit_s"] = limitSeconds / n;
}

void BM_DspLoad(benchmark::State& state, benchsupport::Priority level) {
  // Before the simulated unit starts, so its threads take the same policy.
  const benchsupport::ScopedPriority priority(state, level);
  if (!priority.IsOk()) return;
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
  auto reference = [&](benchsupport::ByteTableClient& client) {
    if (!ReferenceHandshake(client, BuiltinId::loader_dsp, "Main.Upgrade=DSP") ||
        !client.Write(&set.mask, 1)) {
      return false;
    }
    std::vector<uint32_t> sums;
    for (const CDspImageSet::Image& image : set.images) {
      if (!client.ExpectOk(CDspProgrammer::kReadyTimeoutMs) || !client.WriteUInt32(image.count)) {
        return false;
      }
      uint32_t sum = 0;
      uint8_t out[CDspProgrammer::kWordsPerWrite * CDspProgrammer::kWordBytes];
      for (uint32_t k = 0; k < image.count; k += CDspProgrammer::kWordsPerWrite) {
        const uint32_t words = std::min(CDspProgrammer::kWordsPerWrite, image.count - k);
        for (uint32_t w = 0; w < words; ++w) {
          uint32_t word;
          std::memcpy(&word, image.words + (k + w) * CDspProgrammer::kWordBytes, sizeof word);
          sum += word;
          for (int b = 0; b < 4; ++b)
            out[w * CDspProgrammer::kWordBytes + b] = static_cast<uint8_t>(word >> (24 - 8 * b));
        }
        if (!client.Write(out, words * CDspProgrammer::kWordBytes)) return false;
      }
      sums.push_back(sum == 0 ? CDspProgrammer::kZeroSumChecksum : sum);
    }
    for (const uint32_t sum : sums) {
      uint8_t b[4];
      if (!client.Read(b, 4, 2 * set.checksumTimeMs) ||
          (uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3]) != sum) {
        return false;
      }
    }
    return true;
  };
  TimeRuns(
      state, rig, [&] { return CDspProgrammer(rig.setup, transfer).Run(set); }, reference,
      [](const std::vector<CSimEvent>& events, size_t from, double& wire, double& measured) {
        // From the master's word count to the last slave word: the words, the slave's
        // "OK" and its count.
        wire = ((kMasterWords + kSlaveWords) * 4.0 + 2 + 4) / kBytesPerSecond;
        measured = Seconds(EventTime(events, from, "dsp: verifying") -
                           EventTime(events, from, "dsp: image 1:"));
      },
      0);
}

void BM_Dq34Load(benchmark::State& state, benchsupport::Priority level) {
  // Before the simulated unit starts, so its threads take the same policy.
  const benchsupport::ScopedPriority priority(state, level);
  if (!priority.IsOk()) return;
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
  auto reference = [&](benchsupport::ByteTableClient& client) {
    if (!ReferenceHandshake(client, BuiltinId::loader_dq34, "Main.Upgrade=DQ34") ||
        !client.Write(image.data(), CDq34Programmer::kHeaderBytes) ||
        !client.ExpectOk(CDq34Programmer::kHeaderAckTimeoutMs)) {
      return false;
    }
    constexpr size_t window = CDq34Programmer::kWindowBytes / CDq34Programmer::kBlockBytes;
    size_t outstanding = 0;
    for (size_t sent = 0; sent < payload.size(); sent += CDq34Programmer::kBlockBytes) {
      if (outstanding == window && !client.ExpectOk(CDq34Programmer::kBlockAckTimeoutMs)) {
        return false;
      }
      if (outstanding == window) --outstanding;
      const size_t length = std::min(payload.size() - sent, CDq34Programmer::kBlockBytes);
      if (!client.Write(image.data() + CDq34Programmer::kHeaderBytes + sent, length)) return false;
      ++outstanding;
    }
    for (; outstanding > 0; --outstanding) {
      if (!client.ExpectOk(CDq34Programmer::kBlockAckTimeoutMs)) return false;
    }
    return client.ExpectOk(CDq34Programmer::kVerifyTimeoutMs);
  };
  TimeRuns(
      state, rig, [&] { return CDq34Programmer(rig.setup, transfer).Run(); }, reference,
      [](const std::vector<CSimEvent>& events, size_t from, double& wire, double& measured) {
        // From the header's answer to the last block: the answer leaving, then the payload.
        wire = (2 + kDq34Payload) / kBytesPerSecond;
        measured = Seconds(EventTime(events, from, "dq34: block " + std::to_string(blocks - 1)) -
                           EventTime(events, from, "dq34: header"));
      },
      2.0 * (blocks - 1));
}

[[maybe_unused]] const bool g_dspload = benchsupport::RegisterAtBothPriorities(
    "BM_DspLoad", BM_DspLoad, [](benchmark::internal::Benchmark* b) {
      b->Unit(benchmark::kSecond)->Iterations(2)->UseManualTime();
    });
[[maybe_unused]] const bool g_dq34load = benchsupport::RegisterAtBothPriorities(
    "BM_Dq34Load", BM_Dq34Load, [](benchmark::internal::Benchmark* b) {
      b->Unit(benchmark::kSecond)->Iterations(2)->UseManualTime();
    });

}  // namespace
