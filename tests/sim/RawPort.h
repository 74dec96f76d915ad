// Test helper: the loader's end of the simulated unit's line as a plain descriptor,
// raw 8N1, so the unit can be tested without the loader's own port class.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace simtest {

class RawPort {
 public:
  RawPort(const std::string& path, speed_t speed) {
    m_fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_fd >= 0) SetSpeed(speed);
  }
  ~RawPort() {
    if (m_fd >= 0) close(m_fd);
  }
  RawPort(const RawPort&) = delete;
  RawPort& operator=(const RawPort&) = delete;

  bool IsOpen() const { return m_fd >= 0; }

  bool SetSpeed(speed_t speed) {
    termios setting{};
    if (tcgetattr(m_fd, &setting) != 0) return false;
    cfmakeraw(&setting);
    cfsetispeed(&setting, speed);
    cfsetospeed(&setting, speed);
    return tcsetattr(m_fd, TCSANOW, &setting) == 0;
  }

  // Drops what was received and not yet read.
  bool Flush() const { return tcflush(m_fd, TCIFLUSH) == 0; }

  bool Write(const std::string& bytes) const {
    return ::write(m_fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }

  // One line without its terminator, skipping empty lines; empty when none comes in time.
  std::string ReadLine(int timeoutMs = 2000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string line;
    for (;;) {
      char c;
      if (!ReadByte(c, deadline)) return std::string();
      if (c == '\r' || c == '\n') {
        if (!line.empty()) return line;
      } else {
        line += c;
      }
    }
  }

  // Up to count bytes, fewer when they do not all come within timeoutMs.
  std::string Read(size_t count, int timeoutMs = 2000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string bytes;
    char c;
    while (bytes.size() < count && ReadByte(c, deadline)) bytes += c;
    return bytes;
  }

  // True when the line reports a hang-up (end of file or an error) within timeoutMs.
  bool SeesHangUp(int timeoutMs = 2000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char c;
    while (ReadByte(c, deadline)) {
    }
    return m_hungUp;
  }

 private:
  bool ReadByte(char& c, std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd pfd{m_fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&pfd, 1, static_cast<int>(left.count())) <= 0) return false;
    const ssize_t n = ::read(m_fd, &c, 1);
    if (n <= 0) m_hungUp = true;
    return n == 1;
  }

  int m_fd = -1;
  bool m_hungUp = false;
};

}  // namespace simtest
