// CComPort over a POSIX termios device: non-blocking descriptor, every wait a ppoll()
// against one steady-clock deadline per operation.
#include "serial/ComPort.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>
#include <wx/log.h>
#include <wx/regex.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint8_t kCR = 0x0D;
constexpr uint8_t kLF = 0x0A;
constexpr uint8_t kUnsendable = '_';
// ReadLine widens the bytes 0x80..0xFF as signed 8-bit values into U+FF80..U+FFFF.
constexpr wxUniChar::value_type kWidenedHighBytes = 0xFF00;

// Unix98 pty slaves (/dev/pts/N) use these majors; they have no modem-control lines.
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorLast = 143;

struct BaudEntry {
  int rate;
  speed_t speed;
};
constexpr BaudEntry kBaudRates[] = {
    {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
    {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
    {230400, B230400}, {460800, B460800}, {921600, B921600},
};

bool SpeedFor(int baudRate, speed_t& speed) {
  for (const BaudEntry& entry : kBaudRates) {
    if (entry.rate == baudRate) {
      speed = entry.speed;
      return true;
    }
  }
  return false;
}

Clock::time_point DeadlineAfter(int timeoutMs) {
  return Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
}

timespec Remaining(Clock::time_point deadline) {
  const auto left = std::max(deadline - Clock::now(), Clock::duration::zero());
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
  timespec ts;
  ts.tv_sec = static_cast<time_t>(ns / 1000000000);
  ts.tv_nsec = static_cast<long>(ns % 1000000000);
  return ts;
}

// Waits for events on fd until the deadline. Returns the revents seen, 0 on time-out.
short WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd pfd{fd, events, 0};
    const timespec ts = Remaining(deadline);
    const int rc = ppoll(&pfd, 1, &ts, nullptr);
    if (rc > 0) return pfd.revents;
    if (rc == 0) return 0;
    if (errno != EINTR) return POLLERR;
  }
}

// A vanished device wakes poll at once for ever; sleeping out the caller's time keeps
// a polling caller at its own pace instead of spinning.
void SleepUntil(Clock::time_point deadline) {
  for (;;) {
    const timespec ts = Remaining(deadline);
    if (ts.tv_sec == 0 && ts.tv_nsec == 0) return;
    if (ppoll(nullptr, 0, &ts, nullptr) == 0) return;
  }
}

bool IsPseudoTerminal(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const unsigned devMajor = major(st.st_rdev);
  return devMajor >= kPtySlaveMajorFirst && devMajor <= kPtySlaveMajorLast;
}

// A pseudo-terminal has no modem-control lines to set; that is no reason to refuse it.
bool SetModemLine(int fd, unsigned long request, int line) {
  if (ioctl(fd, request, &line) == 0) return true;
  return (errno == ENOTTY || errno == EINVAL) && IsPseudoTerminal(fd);
}

// A port type of 0 (unknown) is the serial core's placeholder for a UART that was
// probed and not found; only real ones are offered.
bool HasRealUart(const std::string& sysDir) {
  struct stat st;
  if (stat((sysDir + "/device").c_str(), &st) != 0) return false;
  std::ifstream typeFile(sysDir + "/type");
  int type = 0;
  return static_cast<bool>(typeFile >> type) && type != 0;
}

bool StartsWith(const char* name, const char* prefix) {
  return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

CComPort::CComPort() = default;

CComPort::~CComPort() { Close(); }

bool CComPort::Open(const wxString& portName, int baudRate) {
  Close();
  const wxString path = portName.StartsWith("/") ? portName : "/dev/" + portName;
  const int fd = ::open(path.fn_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // TIOCEXCL keeps other users out but not root; the advisory lock is what other serial
  // tools honour, root included. The lock comes first: TIOCEXCL marks the device itself,
  // and a port held by another program's lock must be left as that program set it.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0) {
    ::close(fd);
    return false;
  }
  m_fd = fd;
  if (!Configure(baudRate)) {
    Close();
    return false;
  }
  return true;
}

void CComPort::Close() {
  if (m_fd < 0) return;
  // A pty slave keeps its exclusive flag while the master lives; clear it so the
  // device can be reopened.
  ioctl(m_fd, TIOCNXCL);
  ::close(m_fd);
  m_fd = -1;
  m_held = -1;
}

bool CComPort::IsOpen() const { return m_fd >= 0; }

bool CComPort::Configure(int baudRate) {
  if (!IsOpen()) return false;
  speed_t speed;
  if (!SpeedFor(baudRate, speed)) return false;
  termios tio;
  std::memset(&tio, 0, sizeof tio);
  cfmakeraw(&tio);
  // A break from the far end is a line condition, not a data byte.
  tio.c_iflag |= IGNBRK;
  tio.c_cflag |= CLOCAL | CREAD;
  // Reads never block (the descriptor is non-blocking and waits are polls); one byte
  // minimum makes an empty queue report EAGAIN, so a read of 0 only means hang-up.
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  if (cfsetspeed(&tio, speed) != 0 || tcsetattr(m_fd, TCSANOW, &tio) != 0) return false;

  if (!SetModemLine(m_fd, TIOCMBIS, TIOCM_DTR) || !SetModemLine(m_fd, TIOCMBIC, TIOCM_RTS)) {
    return false;
  }
  return SetReadTimeout(kDefaultReadTimeoutMs);
}

bool CComPort::SetBaudRate(int baudRate) {
  if (!IsOpen()) return false;
  speed_t speed;
  termios tio;
  if (!SpeedFor(baudRate, speed) || tcgetattr(m_fd, &tio) != 0) return false;
  return cfsetspeed(&tio, speed) == 0 && tcsetattr(m_fd, TCSANOW, &tio) == 0;
}

bool CComPort::SetReadTimeout(int timeoutMs) {
  if (!IsOpen()) return false;
  m_readTimeoutMs = std::max(timeoutMs, 0);
  return true;
}

bool CComPort::Write(const void* data, size_t length) {
  if (!IsOpen()) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t sent = 0;
  while (sent < length) {
    const ssize_t n = ::write(m_fd, bytes + sent, length - sent);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return false;
    // The output queue is full: wait for room, but only as long as the device keeps
    // taking bytes at all.
    const short revents = WaitFor(m_fd, POLLOUT, DeadlineAfter(kWriteStallTimeoutMs));
    if (!(revents & POLLOUT) || (revents & (POLLHUP | POLLERR | POLLNVAL))) return false;
  }
  return true;
}

bool CComPort::WriteByte(uint8_t byte) { return Write(&byte, 1); }

bool CComPort::SendCommand(const wxString& text, bool leadingCR, bool trailingCR) {
  std::vector<uint8_t> bytes;
  bytes.reserve(text.length() + 2);
  if (leadingCR) bytes.push_back(kCR);
  for (const wxUniChar ch : text) {
    const wxUniChar::value_type code = ch.GetValue();
    if (code < 0x80) {
      bytes.push_back(static_cast<uint8_t>(code));
    } else if (code >= kWidenedHighBytes + 0x80 && code <= kWidenedHighBytes + 0xFF) {
      bytes.push_back(static_cast<uint8_t>(code - kWidenedHighBytes));
    } else {
      bytes.push_back(kUnsendable);
    }
  }
  if (trailingCR) bytes.push_back(kCR);
  return Write(bytes.data(), bytes.size());
}

bool CComPort::Read(void* buffer, size_t length, int timeoutMs) {
  return Read(buffer, length, nullptr, timeoutMs);
}

bool CComPort::Read(void* buffer, size_t length, size_t* received, int timeoutMs) {
  if (!SetReadTimeout(timeoutMs)) return false;
  const Clock::time_point deadline = DeadlineAfter(m_readTimeoutMs);
  auto* bytes = static_cast<uint8_t*>(buffer);
  size_t got = 0;
  if (m_held >= 0 && length > 0) {
    bytes[got++] = static_cast<uint8_t>(m_held);
    m_held = -1;
  }
  bool hungUp = false;
  while (got < length) {
    const ssize_t n = ::read(m_fd, bytes + got, length - got);
    if (n > 0) {
      got += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // End of file or EIO, or nothing left to drain after a hang-up: the device is gone.
    if (n == 0 || errno != EAGAIN || hungUp) {
      SleepUntil(deadline);
      break;
    }
    const short revents = WaitFor(m_fd, POLLIN, deadline);
    if (revents == 0) break;
    hungUp = (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  }
  if (received) *received = got;
  return got == length;
}

bool CComPort::ReadLine(wxString& line, int totalMs, int minMs) {
  // A monotonic clock: a wall clock set back mid-line would stretch the wait for the
  // next byte by the step.
  const Clock::time_point start = Clock::now();
  line.clear();
  int timeoutMs = totalMs;
  for (;;) {
    uint8_t byte;
    if (!Read(&byte, 1, timeoutMs)) return false;
    if (byte == kCR || byte == kLF) {
      if (!line.empty()) return true;
    } else if (byte < 0x80) {
      line += wxUniChar(byte);
    } else {
      line += wxUniChar(kWidenedHighBytes + byte);
    }
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    timeoutMs = std::max(totalMs - static_cast<int>(elapsed.count()), minMs);
  }
}

bool CComPort::WaitForMatch(wxString& line, const wxString& pattern, bool ignoreCase,
                            int timeoutMs) {
  wxRegEx regex;
  {
    // A pattern that does not compile simply never matches; the toolkit would log it.
    wxLogNull quiet;
    regex.Compile(pattern, wxRE_EXTENDED | wxRE_NOSUB | (ignoreCase ? wxRE_ICASE : 0));
  }
  for (;;) {
    if (!ReadLine(line, timeoutMs, kLineByteGraceMs)) return false;
    if (regex.IsValid() && regex.Matches(line)) return true;
  }
}

bool CComPort::WaitForMatch(const wxString& pattern, bool ignoreCase, int timeoutMs) {
  wxString line;
  return WaitForMatch(line, pattern, ignoreCase, timeoutMs);
}

bool CComPort::ExpectBytes(const void* bytes, size_t length, int timeoutMs) {
  std::vector<uint8_t> scratch(length);
  return Read(scratch.data(), length, timeoutMs) && std::memcmp(scratch.data(), bytes, length) == 0;
}

bool CComPort::ExpectByte(uint8_t byte, int timeoutMs) { return ExpectBytes(&byte, 1, timeoutMs); }

bool CComPort::ScanForBytes(const void* bytes, size_t length, int timeoutMs) {
  std::vector<uint8_t> window(length);
  if (!Read(window.data(), length, timeoutMs)) return false;
  while (std::memcmp(window.data(), bytes, length) != 0) {
    std::rotate(window.begin(), window.begin() + 1, window.end());
    if (!Read(&window.back(), 1, timeoutMs)) return false;
  }
  return true;
}

bool CComPort::SkipLineEnd(int graceMs) {
  if (!IsOpen()) return false;
  uint8_t byte;
  while (Read(&byte, 1, graceMs)) {
    if (byte != kCR && byte != kLF) {
      m_held = byte;
      break;
    }
  }
  return true;
}

bool CComPort::Purge() {
  m_held = -1;
  return IsOpen() && tcflush(m_fd, TCIOFLUSH) == 0;
}

bool CComPort::SetBreak() { return IsOpen() && ioctl(m_fd, TIOCSBRK) == 0; }

bool CComPort::ClearBreak() { return IsOpen() && ioctl(m_fd, TIOCCBRK) == 0; }

bool CComPort::SendBreak(int timeoutMs) {
  const bool asserted = SetBreak();
  std::this_thread::sleep_for(std::chrono::milliseconds(std::max(timeoutMs, 0)));
  const bool released = ClearBreak();
  return asserted && released;
}

void EnumeratePorts(wxArrayString& ports) { EnumeratePortsIn("/sys/class/tty", ports); }

void EnumeratePortsIn(const wxString& ttyClassDir, wxArrayString& ports) {
  const std::string classDir(ttyClassDir.fn_str());
  DIR* dir = opendir(classDir.c_str());
  if (!dir) return;
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    const bool wanted = StartsWith(name, "ttyUSB") || StartsWith(name, "ttyACM") ||
                        (StartsWith(name, "ttyS") && HasRealUart(classDir + "/" + name));
    if (wanted) ports.Add(wxString("/dev/") + name);
  }
  closedir(dir);
}
