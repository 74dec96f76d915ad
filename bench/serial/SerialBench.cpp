// Figures of the serial layer: time-out accuracy and idle CPU of blocking reads over a
// pseudo-terminal, the cost of opening a port while other processes hold many thousands of
// descriptors, and the CRC-32's speed against a plain table loop. Prints a table.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/init.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "programmers/Crc32.h"
#include "serial/ComPort.h"
#include "serial/PortAccessPosix.h"
#include "tests/serial/PtyPair.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kIdleSeconds = 5;
constexpr int kIdlePollMs = 100;         // the read time-out of a caller polling in a loop
constexpr size_t kImageBytes = 7340032;  // the video board's 7 MiB image
constexpr int kCrcRounds = 15;
constexpr int kOpenRounds = 7;
// Descriptors held by other processes, as on a busy desktop (a browser and a database hold
// tens of thousands).
constexpr int kHeldDescriptors[] = {0, 50000, 200000};

double MsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

double ProcessCpuMs() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

void TimeoutAccuracy(CComPort& port) {
  using Operation = std::function<bool(int)>;
  uint8_t byte;
  wxString line;
  const std::pair<const char*, Operation> operations[] = {
      {"Read", [&](int ms) { return port.Read(&byte, 1, ms); }},
      {"ReadLine", [&](int ms) { return port.ReadLine(line, ms, 10); }},
      {"WaitForMatch", [&](int ms) { return port.WaitForMatch(line, "^Main\\.Model=", true, ms); }},
  };
  const std::pair<int, int> timeouts[] = {{10, 100}, {100, 30}, {1000, 6}};  // ms, samples

  std::printf("Time-out accuracy on a silent port (overshoot past the time-out, ms)\n");
  std::printf("%-14s %8s %8s %10s %10s\n", "operation", "timeout", "samples", "median", "worst");
  for (const auto& [name, operation] : operations) {
    for (const auto& [timeoutMs, samples] : timeouts) {
      std::vector<double> overshoot;
      for (int i = 0; i < samples; ++i) {
        const auto start = Clock::now();
        operation(timeoutMs);
        overshoot.push_back(MsBetween(start, Clock::now()) - timeoutMs);
      }
      std::printf("%-14s %8d %8d %10.3f %10.3f\n", name, timeoutMs, samples, Median(overshoot),
                  *std::max_element(overshoot.begin(), overshoot.end()));
    }
  }
}

void IdleCpu(const char* what, CComPort& port) {
  uint8_t buffer[64];
  const double cpuBefore = ProcessCpuMs();
  const auto start = Clock::now();
  const auto end = start + std::chrono::seconds(kIdleSeconds);
  int reads = 0;
  // A vanished device fails every read at once: a polling caller stops at it.
  while (Clock::now() < end && !port.LostDevice()) {
    port.Read(buffer, sizeof buffer, kIdlePollMs);
    ++reads;
  }
  const double wallMs = MsBetween(start, Clock::now());
  const double cpuMs = ProcessCpuMs() - cpuBefore;
  std::printf("%-16s %8.0f %6d %10.2f %8.3f%%\n", what, wallMs, reads, cpuMs,
              100.0 * cpuMs / wallMs);
}

// Child processes that hold count descriptors between them until this object goes: mostly
// sockets and regular files, a few /dev/null, as busy processes do. Each child takes as many
// as its descriptor limit allows.
class DescriptorHolders {
 public:
  explicit DescriptorHolders(int count) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    const int perChild = static_cast<int>(std::min<rlim_t>(limit.rlim_max, 1 << 20)) - 64;
    for (int left = count; left > 0 && perChild > 0; left -= perChild)
      Spawn(std::min(left, perChild));
  }
  ~DescriptorHolders() {
    for (const pid_t child : m_children) kill(child, SIGKILL);
    for (const pid_t child : m_children) waitpid(child, nullptr, 0);
  }
  DescriptorHolders(const DescriptorHolders&) = delete;
  DescriptorHolders& operator=(const DescriptorHolders&) = delete;

  int Held() const { return m_held; }

 private:
  void Spawn(int count) {
    int ready[2];
    if (pipe(ready) != 0) return;
    const pid_t child = fork();
    if (child == 0) {
      rlimit limit{};
      getrlimit(RLIMIT_NOFILE, &limit);
      limit.rlim_cur = limit.rlim_max;
      setrlimit(RLIMIT_NOFILE, &limit);
      int pair[2];
      const int file = ::open("/proc/self/exe", O_RDONLY);
      const int null = ::open("/dev/null", O_RDONLY);
      int held = 0;
      if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0 && file >= 0 && null >= 0) {
        for (; held < count; ++held) {
          const int source = held % 100 == 0 ? null : held % 4 == 0 ? file : pair[0];
          if (dup(source) < 0) break;
        }
      }
      (void)!::write(ready[1], &held, sizeof held);
      pause();
      _exit(0);
    }
    ::close(ready[1]);
    int held = 0;
    if (::read(ready[0], &held, sizeof held) == sizeof held) m_held += held;
    ::close(ready[0]);
    m_children.push_back(child);
  }

  std::vector<pid_t> m_children;
  int m_held = 0;
};

// Every open looks through /proc for a program that has the port open without a lock.
void OpenWithManyDescriptors(const std::string& ptyPath) {
  std::string lockDir = "/tmp/loader-bench-locks-XXXXXX";
  if (!mkdtemp(lockDir.data())) return;
  CPortLockFile::SetLockDirForTesting(lockDir);
  std::printf("\nOpening a port while other processes hold many descriptors (median of %d)\n",
              kOpenRounds);
  // CPU time beside the wall time: on a machine shared with other work it is the steadier.
  std::printf("%12s %10s %10s %10s %10s\n", "descriptors", "scan ms", "scan cpu", "Open ms",
              "cut short");
  for (const int count : kHeldDescriptors) {
    const DescriptorHolders holders(count);
    std::vector<double> scans, scanCpu, opens;
    int cutShort = 0;
    for (int i = 0; i < kOpenRounds; ++i) {
      wxString name;
      const double cpuBefore = ProcessCpuMs();
      auto start = Clock::now();
      bool complete = true;
      FindOtherHolder(ptyPath, name, &complete);
      cutShort += complete ? 0 : 1;
      scans.push_back(MsBetween(start, Clock::now()));
      scanCpu.push_back(ProcessCpuMs() - cpuBefore);
      CComPort port;
      start = Clock::now();
      port.Open(ptyPath, 115200);
      opens.push_back(MsBetween(start, Clock::now()));
    }
    std::printf("%12d %10.1f %10.1f %10.1f %7d/%d\n", holders.Held(), Median(scans),
                Median(scanCpu), Median(opens), cutShort, kOpenRounds);
  }
  CPortLockFile::SetLockDirForTesting("");
  wxFileName::Rmdir(lockDir, wxPATH_RMDIR_RECURSIVE);
}

// The textbook byte-wise CRC-32, as a yardstick for the zlib one.
struct TableCrc {
  std::array<uint32_t, 256> table;
  TableCrc() {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
  }
  uint32_t operator()(const uint8_t* data, size_t length) const {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
  }
};

double MedianMs(const std::function<uint32_t()>& run, uint32_t& result) {
  std::vector<double> times;
  for (int i = 0; i < kCrcRounds; ++i) {
    const auto start = Clock::now();
    result = run();
    times.push_back(MsBetween(start, Clock::now()));
  }
  return Median(times);
}

void CrcThroughput() {
  std::vector<uint8_t> image(kImageBytes);
  uint32_t seed = 12345;
  for (uint8_t& b : image) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  const TableCrc table;
  uint32_t zlibCrc = 0, tableCrc = 0;
  const double zlibMs = MedianMs([&] { return Crc32(image.data(), image.size()); }, zlibCrc);
  const double tableMs = MedianMs([&] { return table(image.data(), image.size()); }, tableCrc);
  const double mib = kImageBytes / 1048576.0;
  std::printf("\nCRC-32 over %zu bytes (median of %d)\n", kImageBytes, kCrcRounds);
  std::printf("%-14s %10s %10s %12s\n", "method", "ms", "MiB/s", "crc");
  std::printf("%-14s %10.2f %10.1f %12.8X\n", "Crc32 (zlib)", zlibMs, mib / zlibMs * 1000, zlibCrc);
  std::printf("%-14s %10.2f %10.1f %12.8X\n", "table loop", tableMs, mib / tableMs * 1000,
              tableCrc);
  std::printf("speed ratio Crc32 / table loop: %.2f%s\n", tableMs / zlibMs,
              zlibCrc == tableCrc ? "" : "   RESULTS DIFFER");
}

}  // namespace

int main() {
  wxInitializer wx;
  if (!wx.IsOk()) return 2;

  serialtest::PtyPair pty;
  CComPort port;
  if (!pty.IsOk() || !port.Open(pty.SlavePath(), 115200)) {
    std::fprintf(stderr, "cannot open a pseudo-terminal\n");
    return 1;
  }
  TimeoutAccuracy(port);

  std::printf("\nCPU while blocked in %d ms reads for %d s\n", kIdlePollMs, kIdleSeconds);
  std::printf("%-16s %8s %6s %10s %9s\n", "port", "wall ms", "reads", "cpu ms", "cpu/wall");
  IdleCpu("silent", port);
  // The device vanishes half-way: the read under way ends with it, and the loop with that.
  pty.SendAt({{kIdleSeconds * 1000 / 2, serialtest::kHangUp}});
  IdleCpu("vanishing device", port);
  pty.JoinWriter();

  serialtest::PtyPair other;
  if (other.IsOk()) OpenWithManyDescriptors(other.SlavePath());

  CrcThroughput();
  return 0;
}
