// One TCP connection to a serial port server, with every wait bounded by the caller's
// deadline; one implementation per system (TcpConnectionPosix.cpp, TcpConnectionWin.cpp).
// Nothing is logged here.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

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
  // A socket descriptor (a SOCKET on Windows), -1 while closed.
  intptr_t m_socket = -1;
};
