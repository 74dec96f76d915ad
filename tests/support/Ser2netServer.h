// Local TCP helpers, and a real network serial port server for tests and benchmarks in one
// process: ser2net serving
// one line (a simulated unit's pseudo-terminal) by RFC 2217 on a free port of 127.0.0.1, for
// as long as the object lives; it can be killed, stalled and started again on the same port,
// as a server on the network fails. The wait for it to listen is bounded. No test framework here:
// the network port benchmark uses it too.
#pragma once

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/WaitFor.h"

extern char** environ;

namespace testsupport {

// A socket listening on a free port of 127.0.0.1 (port), or -1.
inline int ListenOnFreeLocalPort(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, 4) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

// A TCP port on 127.0.0.1 that nothing listens on just now.
inline int FreeTcpPort() {
  int port = 0;
  close(ListenOnFreeLocalPort(port));
  return port;
}

// A connected socket to port on 127.0.0.1, or -1.
inline int ConnectToLocalPort(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  close(fd);
  return -1;
}

// Whether a socket listens on port of 127.0.0.1, from the kernel's table.
inline bool IsListening(int port) {
  std::ifstream table("/proc/net/tcp");
  char wanted[32];
  snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
  constexpr const char* kListen = "0A";
  std::string slot, local, remote, state;
  std::string line;
  std::getline(table, line);  // the heading
  while (table >> slot >> local >> remote >> state) {
    if (local == wanted && state == kListen) return true;
    std::getline(table, line);
  }
  return false;
}

class Ser2netServer {
 public:
  explicit Ser2netServer(const std::string& line) : m_port(FreeTcpPort()) {
    m_config = "/tmp/loader-ser2net-" + std::to_string(getpid()) + "-" +
               std::to_string(m_port) + ".yaml";
    FILE* file = fopen(m_config.c_str(), "w");
    if (!file) return;
    fprintf(file,
            "connection: &unit\n  accepter: telnet(rfc2217),tcp,127.0.0.1,%d\n"
            "  connector: serialdev,%s,115200n81,local\n",
            m_port, line.c_str());
    fclose(file);
    Start();
  }
  ~Ser2netServer() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      kill(m_pid, SIGCONT);  // a stopped server takes its SIGTERM only once continued
      waitpid(m_pid, nullptr, 0);
    }
    remove(m_config.c_str());
  }
  Ser2netServer(const Ser2netServer&) = delete;
  Ser2netServer& operator=(const Ser2netServer&) = delete;

  // Starts the server again, on its old port, after Kill(). False when it does not listen.
  bool Start() {
    if (m_pid > 0) return m_ok;
    const char* argv[] = {"ser2net", "-n", "-u", "-c", m_config.c_str(), nullptr};
    if (posix_spawnp(&m_pid, "ser2net", nullptr, nullptr, const_cast<char**>(argv), environ) !=
        0) {
      m_pid = 0;
      return m_ok = false;
    }
    // Not by connecting: a client makes ser2net open the line, and for a while after it
    // has gone ser2net would still read what the unit says there.
    m_ok = WaitFor([this] { return IsListening(m_port); });
    return m_ok;
  }
  // The server dies at once, as a machine that loses its power: its clients' connections
  // are reset.
  void Kill() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = 0;
    m_ok = false;
  }
  // The server stalls (SIGSTOP): its connections stay open and carry nothing until
  // Continue().
  void Stop() {
    if (m_pid > 0) kill(m_pid, SIGSTOP);
  }
  void Continue() {
    if (m_pid > 0) kill(m_pid, SIGCONT);
  }
  bool IsRunning() const { return m_pid > 0; }

  bool IsOk() const { return m_ok; }
  int Port() const { return m_port; }
  // The port's name for the loader.
  std::string Url() const { return "rfc2217://127.0.0.1:" + std::to_string(m_port); }

 private:
  int m_port;
  pid_t m_pid = 0;
  std::string m_config;
  bool m_ok = false;
};

}  // namespace testsupport
