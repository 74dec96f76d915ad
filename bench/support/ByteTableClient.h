// The yardstick of the module benchmarks: a minimal client that only follows a module's
// byte table on a raw file descriptor (plain writes, and reads that wait in poll), with
// nothing of the loader's serial layer, so the two can be timed against the same simulated
// unit. Bench-only; it logs nothing and shows nothing.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace benchsupport {

class ByteTableClient {
 public:
  using Clock = std::chrono::steady_clock;

  // Opens path raw at 115200 baud, 8N1.
  explicit ByteTableClient(const std::string& path) : m_fd(open(path.c_str(), O_RDWR | O_NOCTTY)) {
    termios tio{};
    if (m_fd < 0 || tcgetattr(m_fd, &tio) != 0) return;
    cfmakeraw(&tio);
    cfsetspeed(&tio, B115200);
    if (tcsetattr(m_fd, TCSANOW, &tio) != 0) Close();
  }
  ~ByteTableClient() { Close(); }
  ByteTableClient(const ByteTableClient&) = delete;
  ByteTableClient& operator=(const ByteTableClient&) = delete;

  bool IsOk() const { return m_fd >= 0; }

  bool Write(const void* data, size_t length) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (length > 0) {
      const ssize_t n = write(m_fd, bytes, length);
      if (n <= 0) return false;
      bytes += n;
      length -= size_t(n);
    }
    return true;
  }
  bool Write(const std::string& text) { return Write(text.data(), text.size()); }
  bool WriteUInt32(uint32_t value) {
    const uint8_t bytes[] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8),
                             uint8_t(value)};
    return Write(bytes, sizeof bytes);
  }

  // Exactly length bytes within timeoutMs.
  bool Read(void* buffer, size_t length, int timeoutMs) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (length > 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd fd{m_fd, POLLIN, 0};
      if (left < 0 || poll(&fd, 1, int(left)) <= 0) return false;
      const ssize_t n = read(m_fd, bytes, length);
      if (n <= 0) return false;
      bytes += n;
      length -= size_t(n);
    }
    return true;
  }
  // Lines (ended by CR or LF, empty ones skipped) until one equals text, each within
  // timeoutMs. Reads byte by byte, so nothing after the line's CR is taken.
  bool WaitForLine(const std::string& text, int timeoutMs) {
    std::string line;
    for (;;) {
      char c;
      if (!Read(&c, 1, timeoutMs)) return false;
      if (c != '\r' && c != '\n') {
        line += c;
      } else if (line == text) {
        return true;
      } else {
        line.clear();
      }
    }
  }
  // Two bytes "OK"; line-end bytes in front of them (the LF of a ready line ended by
  // CR LF) are passed over.
  bool ExpectOk(int timeoutMs) {
    char c = '\n';
    while (c == '\r' || c == '\n') {
      if (!Read(&c, 1, timeoutMs)) return false;
    }
    char k;
    return c == 'O' && Read(&k, 1, timeoutMs) && k == 'K';
  }

 private:
  void Close() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
  }

  int m_fd;
};

}  // namespace benchsupport
