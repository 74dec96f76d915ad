// The main firmware and DSP loads through a network port, at 115200 with the unit's
// line-rate pacer. First through ser2net on 127.0.0.1 against the same load on the local
// line, alternately in one run (local_ratio = local / network; the aim is at least 0.99).
// Then through a relay of the bench's own that holds each direction 5 or 25 ms (this
// machine's kernel has no netem): bound_ratio = (the protocol's limit + one round trip per
// acknowledged exchange) / measured, the aim at least 0.95. The limit is every byte both
// ways at the line rate plus the 100 ms the boot handshake waits; the exchanges are the
// protocol's own (a block and its "OK", a command and its answer) and the port's RFC 2217
// commands (purge, break, rate), which the relay counts.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wx/log.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "planning/UpgradeSetup.h"
#include "programmers/ModuleTransfer.h"
#include "serial/ComPort.h"
#include "programmers/DspProgrammer.h"
#include "programmers/MainProgrammer.h"
#include "sim/SimDsp.h"
#include "sim/SimUnit.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/Ser2netServer.h"
#include "tests/support/WaitFor.h"

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::ConnectToLocalPort;
using testsupport::Ser2netServer;

constexpr int kBaud = 115200;
constexpr double kBeforeLoaderSeconds = CModuleTransfer::kBeforeLoaderMs / 1000.0;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A TCP relay to a port on 127.0.0.1 that holds every chunk delayMs in each direction, one
// client at a time, and counts the RFC 2217 commands the client sends.
class DelayRelay {
 public:
  DelayRelay(int targetPort, int delayMs)
      : m_target(targetPort), m_delay(std::chrono::milliseconds(delayMs)) {
    m_listen = testsupport::ListenOnFreeLocalPort(m_port);
    m_thread = std::thread([this] { Serve(); });
  }
  ~DelayRelay() {
    m_stop = true;
    m_thread.join();
    close(m_listen);
  }
  int Port() const { return m_port; }
  size_t Commands() const { return m_commands; }

 private:
  struct Held {
    Clock::time_point due;
    std::vector<uint8_t> bytes;
  };

  void Serve() {
    while (!m_stop) {
      pollfd listening{m_listen, POLLIN, 0};
      if (poll(&listening, 1, 20) <= 0) continue;
      const int client = accept(m_listen, nullptr, nullptr);
      const int server = client >= 0 ? ConnectToLocalPort(m_target) : -1;
      if (server >= 0) {
        std::atomic<bool> done{false};
        std::thread back([&] { Forward(server, client, done, false); });
        Forward(client, server, done, true);
        back.join();
        close(server);
      }
      if (client >= 0) close(client);
    }
  }

  // Until either side closes: what comes from `from` goes to `to` once it is due.
  void Forward(int from, int to, std::atomic<bool>& done, bool countCommands) {
    std::deque<Held> held;
    uint8_t last[2] = {0, 0};
    while (!m_stop && !done) {
      int waitMs = 5;
      if (!held.empty()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(held.front().due -
                                                                        Clock::now());
        waitMs = static_cast<int>(std::clamp<int64_t>(left.count(), 0, 5));
      }
      pollfd reading{from, POLLIN, 0};
      if (poll(&reading, 1, waitMs) > 0) {
        uint8_t chunk[4096];
        const ssize_t n = recv(from, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        if (countCommands) {
          for (ssize_t i = 0; i < n; ++i) {
            if (last[0] == 255 && last[1] == 250 && chunk[i] == 44) ++m_commands;
            last[0] = last[1];
            last[1] = chunk[i];
          }
        }
        held.push_back({Clock::now() + m_delay, std::vector<uint8_t>(chunk, chunk + n)});
      }
      while (!held.empty() && held.front().due <= Clock::now()) {
        const std::vector<uint8_t>& bytes = held.front().bytes;
        if (send(to, bytes.data(), bytes.size(), MSG_NOSIGNAL) != ssize_t(bytes.size())) break;
        held.pop_front();
      }
    }
    done = true;
    shutdown(to, SHUT_WR);
  }

  int m_target;
  Clock::duration m_delay;
  int m_listen = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::atomic<size_t> m_commands{0};
  std::thread m_thread;
};

// The unit with a DSP board, its line paced at the rate the loader speaks.
struct Rig {
  Rig() {
    unit.SetPacingBaud(kBaud);
    unit.AddModule(CSimModule::kDsp, dsp);
    setup.m_fast = true;
    setup.m_selected.ParseBuildKey("Q86_LW82R");
    setup.SelectFirmware();
  }
  bool Open(const wxString& name) {
    setup.m_port = std::make_unique<CComPort>();
    return unit.IsOk() && setup.m_port->Open(name, kBaud);
  }
  size_t WireBytes() const {
    return unit.Transcript().ReceivedByteCount() + unit.Transcript().SentByteCount();
  }
  bool BackToText() {
    return testsupport::WaitFor([this] { return unit.ActivePiece() == CSimPiece::kTextPiece; },
                                std::chrono::seconds(10));
  }

  CSimUnit unit;
  std::shared_ptr<CSimDsp> dsp = std::make_shared<CSimDsp>();
  CUpgradeSetup setup;
  testsupport::RecordingHost host;
};

// One load: what it took, and the protocol's limit for the bytes it moved.
struct Load {
  bool ok = false;
  double seconds = 0;
  double limitSeconds = 0;
};

// The module, and the acknowledged exchanges of its protocol (the port's commands aside).
struct Module {
  const char* name;
  int exchanges;
  std::function<bool(Rig&, CModuleTransfer&)> run;
};

// opened, when given, is called once the port is open and before the load starts.
Load RunOnce(Rig& rig, const wxString& portName, const Module& module,
             const std::function<void()>& opened = nullptr) {
  Load load;
  // ser2net lets the line go a little after its client has gone; until then the local port
  // finds it held by another program.
  if (!testsupport::WaitFor([&] { return rig.Open(portName); }, std::chrono::seconds(5))) {
    return load;
  }
  if (opened) opened();
  CModuleTransfer transfer(*rig.setup.m_port, rig.host);
  const size_t bytesBefore = rig.WireBytes();
  const Clock::time_point start = Clock::now();
  load.ok = module.run(rig, transfer);
  load.seconds = Seconds(Clock::now() - start);
  load.limitSeconds = (rig.WireBytes() - bytesBefore) * 10.0 / kBaud + kBeforeLoaderSeconds;
  // The unit leaves its loader while the port is still there to take its last lines.
  load.ok = load.ok && rig.BackToText();
  rig.setup.m_port.reset();
  return load;
}

std::vector<uint32_t> Words(size_t count, uint32_t seed) {
  std::vector<uint32_t> words(count);
  for (size_t i = 0; i < count; ++i) words[i] = static_cast<uint32_t>(i) * seed;
  return words;
}

const Module kMain = {"main", 256 + 3, [](Rig& rig, CModuleTransfer& transfer) {
                        return CMainProgrammer(rig.setup, transfer).RunUpgrade();
                      }};
const Module kDsp = {"dsp", 2 + 2 + 2, [](Rig& rig, CModuleTransfer& transfer) {
                       static const std::vector<uint32_t> master = Words(12288, 2654435761u);
                       static const std::vector<uint32_t> slave = Words(6144, 40503u);
                       CDspImageSet set;
                       set.mask = 3;
                       set.images = {{reinterpret_cast<const uint8_t*>(master.data()), 12288},
                                     {reinterpret_cast<const uint8_t*>(slave.data()), 6144}};
                       set.weights = {0.5, 0.4, 0.1};
                       set.checksumTimeMs = 4000;
                       return CDspProgrammer(rig.setup, transfer).Run(set);
                     }};

// Through ser2net, each iteration also on the local line.
void BM_ThroughSer2net(benchmark::State& state, const Module* module) {
  wxLogNull quiet;
  Rig rig;
  Ser2netServer server(rig.unit.SlavePath());
  if (!server.IsOk()) return state.SkipWithError("ser2net did not start");
  const wxString url = wxString::Format("rfc2217://127.0.0.1:%d", server.Port());
  double local = 0, network = 0;
  for (auto _ : state) {
    const Load onLine = RunOnce(rig, rig.unit.SlavePath(), *module);
    const Load overNetwork = RunOnce(rig, url, *module);
    if (!onLine.ok) return state.SkipWithError("the load on the local line failed");
    if (!overNetwork.ok) return state.SkipWithError("the load over the network failed");
    state.SetIterationTime(overNetwork.seconds);
    local += onLine.seconds;
    network += overNetwork.seconds;
  }
  state.counters["local_s"] = local / state.iterations();
  state.counters["network_s"] = network / state.iterations();
  state.counters["local_ratio"] = local / network;
}

// Through ser2net behind the delaying relay.
void BM_ThroughDelay(benchmark::State& state, const Module* module) {
  wxLogNull quiet;
  const int delayMs = static_cast<int>(state.range(0));
  Rig rig;
  Ser2netServer server(rig.unit.SlavePath());
  if (!server.IsOk()) return state.SkipWithError("ser2net did not start");
  DelayRelay relay(server.Port(), delayMs);
  const wxString url = wxString::Format("rfc2217://127.0.0.1:%d", relay.Port());
  double measured = 0, bound = 0, limit = 0, commands = 0;
  for (auto _ : state) {
    // The commands of the open itself are no part of the load.
    size_t commandsBefore = 0;
    const Load load = RunOnce(rig, url, *module, [&] { commandsBefore = relay.Commands(); });
    if (!load.ok) return state.SkipWithError("the load failed");
    state.SetIterationTime(load.seconds);
    const double loadCommands = double(relay.Commands() - commandsBefore);
    const double roundTrip = 2 * delayMs / 1000.0;
    measured += load.seconds;
    limit += load.limitSeconds;
    commands += loadCommands;
    bound += load.limitSeconds + (module->exchanges + loadCommands) * roundTrip;
  }
  const double n = double(state.iterations());
  state.counters["limit_s"] = limit / n;
  state.counters["port_commands"] = commands / n;
  state.counters["exchanges"] = module->exchanges + commands / n;
  state.counters["bound_s"] = bound / n;
  state.counters["bound_ratio"] = bound / measured;
}

BENCHMARK_CAPTURE(BM_ThroughSer2net, main, &kMain)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_ThroughSer2net, dsp, &kDsp)
    ->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_ThroughDelay, main, &kMain)
    ->Arg(5)->Arg(25)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_ThroughDelay, dsp, &kDsp)
    ->Arg(5)->Arg(25)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
