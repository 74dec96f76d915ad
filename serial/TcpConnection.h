// One TCP connection to a serial port server, with every wait bounded by the caller's
// deadline; one implementation per system (TcpConnectionPosix.cpp, TcpConnectionWin.cpp).
// Nothing is logged here.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CTcpConnection {
 public:
  using Clock = std::chrono::steady_clock;

  // Why Connect failed.
  enum class Failure {
    kNone,
    kNotResolved,  // the name service does not know the host
    kRefused,      // the host answered, but nothing listens on that port
    kNoAnswer,     // no answer within the bound, or no route to the host
    kOther,        // anything else; the system error says what
  };
  // What a receive or send came to.
  enum class Transfer { kDone, kTimedOut, kLost };

  CTcpConnection() = default;
  ~CTcpConnection() { Close(); }
  CTcpConnection(const CTcpConnection&) = delete;
  CTcpConnection& operator=(const CTcpConnection&) = delete;

  // Resolves host (a name or an address, IPv6 without brackets) and connects to the first of
  // its addresses that accepts before deadline, with Nagle's delay off (the unit's protocol
  // is small acknowledged exchanges) and keep-alives on. On failure the connection is
  // closed, and failure and systemError (errno or WSA error, 0 when none) say why. The name
  // lookup itself is bounded only by the system resolver's own time-outs.
  bool Connect(const std::string& host, const std::string& port, Clock::time_point deadline,
               Failure& failure, int& systemError);
  // Idempotent. Says goodbye first (our side's end, then whatever the server still sends
  // until it closes too, within kGoodbyeMs), so that a server which serves one client at a
  // time has let the port go when Close returns, and the next Connect finds it free.
  void Close();
  // Closes without the goodbye, for a connection already broken.
  void Drop();
  static constexpr int kGoodbyeMs = 500;
  bool IsOpen() const;
  // Waits until deadline for bytes, then takes up to length of them (*received). kLost when
  // the server closed the connection or it broke.
  Transfer Receive(uint8_t* bytes, size_t length, size_t* received, Clock::time_point deadline);
  // Sends every byte; kTimedOut when the connection takes nothing for stallMs.
  Transfer Send(const uint8_t* bytes, size_t length, int stallMs);

 private:
  // One address of the host, as the system's socket address bytes.
  struct Endpoint {
    int family;
    int protocol;
    std::vector<uint8_t> address;
  };
  // The name lookup (false with failure and systemError set). The system's part, in each
  // system's file: a connected socket to one endpoint before deadline or -1 with its
  // error, and what such an error says about the host.
  static bool Resolve(const std::string& host, const std::string& port,
                      std::vector<Endpoint>& endpoints, Failure& failure, int& systemError);
  // Makes the system's sockets ready for use; false with the error when they cannot be.
  static bool StartSockets(int& systemError);
  // What a failed name lookup (getaddrinfo's result) means.
  static Failure LookupFailure(int lookup, int& systemError);
  static intptr_t ConnectTo(const Endpoint& endpoint, Clock::time_point deadline, int& error);
  static Failure Classify(int error);
  // Tells the server that nothing more comes from this side; false when that failed.
  bool EndSending();

  // A socket descriptor (a SOCKET on Windows), -1 while closed.
  intptr_t m_socket = -1;
};
