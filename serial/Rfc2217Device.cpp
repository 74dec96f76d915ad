// The network port: telnet (RFC 854/855) with the COM port control option (RFC 2217) over
// one TCP connection. Every command waits for its acknowledgement, within a bound, so that
// the line is set when the call returns, as on a local port.
#include "serial/Rfc2217Device.h"

#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <thread>
#include <vector>

#include "serial/ComPortDeadline.h"
#include "serial/TcpConnection.h"

using comport::Clock;
using comport::DeadlineAfter;

namespace {

const char kScheme[] = "rfc2217://";

// Telnet (RFC 854): commands and the options this client speaks.
constexpr uint8_t kIac = 255;
constexpr uint8_t kDont = 254;
constexpr uint8_t kDo = 253;
constexpr uint8_t kWont = 252;
constexpr uint8_t kWill = 251;
constexpr uint8_t kSb = 250;
constexpr uint8_t kSe = 240;
constexpr uint8_t kOptionBinary = 0;  // RFC 856: 0xFF is the only byte with a meaning
constexpr uint8_t kOptionSuppressGoAhead = 3;
constexpr uint8_t kOptionComPort = 44;

// RFC 2217's client commands; the server's reply to each is the command plus 100.
constexpr uint8_t kSetBaudRate = 1;
constexpr uint8_t kSetDataSize = 2;
constexpr uint8_t kSetParity = 3;
constexpr uint8_t kSetStopSize = 4;
constexpr uint8_t kSetControl = 5;
constexpr uint8_t kPurgeData = 12;
constexpr uint8_t kServerReplyOffset = 100;
constexpr uint8_t kDataSize8 = 8;
constexpr uint8_t kParityNone = 1;
constexpr uint8_t kStopSize1 = 1;
constexpr uint8_t kControlNoFlowControl = 1;
constexpr uint8_t kControlBreakOn = 5;
constexpr uint8_t kControlBreakOff = 6;
constexpr uint8_t kControlDtrOn = 8;
constexpr uint8_t kControlRtsOff = 12;
constexpr uint8_t kPurgeBoth = 3;

// The rates a line takes, the same series as a local port's.
constexpr int kBaudRates[] = {1200,  2400,   4800,   9600,   19200,  38400,
                              57600, 115200, 230400, 460800, 921600};

// A server on a closed network answers in milliseconds; these bound a dead or foreign one.
constexpr int kConnectTimeoutMs = 5000;
constexpr int kNegotiationTimeoutMs = 3000;
constexpr int kAckTimeoutMs = 2000;
// Longer than any reply of RFC 2217 (a baud rate: command and four bytes).
constexpr size_t kMaxSubnegotiationBytes = 64;
constexpr size_t kReceiveChunkBytes = 4096;
// A local write returns once the driver holds the bytes, its output queue (4 KiB on Linux)
// paced by the line; a network write returns at once, the data queued at the server. A
// time-out that follows a write (an answer to a block) is set for a local line, so a write
// here returns when no more than this much of it is still to go out on the far line.
constexpr double kLineQueueBytes = 4096;
constexpr double kBitsPerByte = 10;  // start bit, 8 data bits, stop bit
// Replies kept while a command waits: more than one exchange ever has in flight.
constexpr size_t kMaxPendingReplies = 16;

bool IsStandardRate(int baudRate) {
  return std::find(std::begin(kBaudRates), std::end(kBaudRates), baudRate) !=
         std::end(kBaudRates);
}

class CRfc2217Device : public CComDevice {
 public:
  ~CRfc2217Device() override { Close(); }

  bool Open(const wxString& portName, int baudRate, PortOpenStatus& status) override;
  void Close() override {
    if (m_gone) {
      m_connection.Drop();
    } else {
      m_connection.Close();
    }
  }
  // A server takes one client per port; the connection is the claim, and it ends with it.
  void ReleaseClaims() override {}
  bool IsOpen() const override { return m_connection.IsOpen(); }
  bool Gone() const override { return m_gone; }
  bool SetLine(int baudRate) override;
  bool SetBaudRate(int baudRate) override;
  size_t ReadSome(uint8_t* bytes, size_t length, Clock::time_point deadline) override;
  bool Write(const uint8_t* bytes, size_t length, int stallMs) override;
  bool Purge() override;
  bool SetBreak(bool on) override {
    return Command(kSetControl, {on ? kControlBreakOn : kControlBreakOff}, kAckTimeoutMs);
  }
  int ExtraLatencyMs() const override { return m_roundTripMs; }

 private:
  enum class Parse { kData, kIac, kVerb, kSub, kSubIac };
  struct Option {
    bool enabled = false;
    bool requested = false;  // we asked and wait for the answer
  };

  bool Negotiate(PortOpenStatus& status);
  // Sends a COM port command and waits up to timeoutMs for its reply; data arriving
  // meanwhile is kept for the reads.
  bool Command(uint8_t command, const std::vector<uint8_t>& value, int timeoutMs);
  bool SendCommand(uint8_t command, const std::vector<uint8_t>& value);
  // Waits until deadline for the reply to command among the replies since the latest
  // command; true when it came.
  bool AwaitReply(uint8_t command, Clock::time_point deadline);
  bool Replied(uint8_t command) const;
  // DTR on, RTS off: tolerated without a reply from a server that has shown it gives none.
  bool SetModemLine(uint8_t control);
  bool Send(const std::vector<uint8_t>& bytes);
  // False when the connection is lost or takes nothing for stallMs.
  bool SendRaw(const uint8_t* bytes, size_t length, int stallMs);
  // Reads from the connection once, waiting until deadline, and decodes what came. False on
  // time-out or a lost connection.
  bool Pump(Clock::time_point deadline);
  void Decode(uint8_t byte);
  void OnVerb(uint8_t verb, uint8_t option);
  void OnSubnegotiation();
  void SendVerb(uint8_t verb, uint8_t option);
  static bool WeSpeak(uint8_t option);

  CTcpConnection m_connection;
  wxString m_server;
  bool m_gone = false;
  bool m_modemLinesIgnored = false;
  int m_roundTripMs = 0;
  int m_baudRate = 0;
  // When the far line will have sent everything written so far, at m_baudRate.
  Clock::time_point m_lineFreeAt;
  bool m_measured = false;  // Open's exchanges measure the round trip
  std::deque<uint8_t> m_data;
  Parse m_parse = Parse::kData;
  uint8_t m_verb = 0;
  std::vector<uint8_t> m_sub;
  bool m_subTooLong = false;
  Option m_local[256];   // what we do (WILL)
  Option m_remote[256];  // what the server does (DO)
  bool m_refused[256] = {};  // options already refused once
  bool m_comPortRefused = false;
  // The replies since the latest command was sent, in their order.
  std::vector<uint8_t> m_replies;
  // Data before a purge's reply predates the purge.
  bool m_purging = false;
  std::vector<uint8_t> m_received = std::vector<uint8_t>(kReceiveChunkBytes);
};

bool CRfc2217Device::Open(const wxString& portName, int baudRate, PortOpenStatus& status) {
  m_gone = false;
  m_modemLinesIgnored = false;
  m_roundTripMs = 0;
  m_baudRate = 0;
  m_lineFreeAt = Clock::time_point();
  m_data.clear();
  m_parse = Parse::kData;
  m_sub.clear();
  m_subTooLong = false;
  std::fill(std::begin(m_local), std::end(m_local), Option());
  std::fill(std::begin(m_remote), std::end(m_remote), Option());
  std::fill(std::begin(m_refused), std::end(m_refused), false);
  m_comPortRefused = false;
  m_replies.clear();
  m_purging = false;

  NetworkPortAddress address;
  if (!ParseNetworkPortName(portName, address)) {
    status.error = PortOpenError::kBadAddress;
    return false;
  }
  m_server = status.server = address.Server();
  CTcpConnection::Failure failure = CTcpConnection::Failure::kNone;
  int systemError = 0;
  if (!m_connection.Connect(std::string(address.host.utf8_str()),
                            std::string(address.port.utf8_str()),
                            DeadlineAfter(kConnectTimeoutMs), failure, systemError)) {
    status.systemError = systemError;
    switch (failure) {
      case CTcpConnection::Failure::kNotResolved:
        status.error = PortOpenError::kHostUnknown;
        break;
      case CTcpConnection::Failure::kRefused:
        status.error = PortOpenError::kRefused;
        break;
      case CTcpConnection::Failure::kNoAnswer:
        status.error = PortOpenError::kNoAnswer;
        break;
      case CTcpConnection::Failure::kNone:
      case CTcpConnection::Failure::kOther:
        status.error = PortOpenError::kOther;
        break;
    }
    return false;
  }
  if (!Negotiate(status)) return false;

  // The line setting's acknowledged exchanges are also the round-trip measurement.
  m_roundTripMs = -1;
  m_measured = true;
  const bool set = SetLine(baudRate);
  m_measured = false;
  m_roundTripMs = std::max(m_roundTripMs, 0);
  // What the server's port received before this connection (a unit that went on talking
  // while the connection was down) answers nothing of this one.
  if (!set || m_gone || !Purge()) {
    Close();
    // ser2net closes a second client's connection right after the negotiation.
    status.error = m_gone ? PortOpenError::kBusy : PortOpenError::kNotRfc2217;
    return false;
  }
  wxLogMessage("round trip to %s: %d ms", m_server, m_roundTripMs);
  return true;
}

bool CRfc2217Device::Negotiate(PortOpenStatus& status) {
  // Binary both ways, so that only 0xFF is escaped, and no go-aheads in the data.
  for (const uint8_t option : {kOptionComPort, kOptionBinary, kOptionSuppressGoAhead}) {
    m_local[option].requested = true;
    SendVerb(kWill, option);
  }
  for (const uint8_t option : {kOptionBinary, kOptionSuppressGoAhead}) {
    m_remote[option].requested = true;
    SendVerb(kDo, option);
  }
  const Clock::time_point deadline = DeadlineAfter(kNegotiationTimeoutMs);
  while (!m_local[kOptionComPort].enabled && !m_comPortRefused && !m_gone) {
    if (!Pump(deadline) && !m_gone) break;
  }
  if (m_local[kOptionComPort].enabled) return true;
  Close();
  status.error = m_gone && !m_comPortRefused ? PortOpenError::kBusy : PortOpenError::kNotRfc2217;
  return false;
}

bool CRfc2217Device::SetLine(int baudRate) {
  if (!SetBaudRate(baudRate)) return false;
  return Command(kSetDataSize, {kDataSize8}, kAckTimeoutMs) &&
         Command(kSetParity, {kParityNone}, kAckTimeoutMs) &&
         Command(kSetStopSize, {kStopSize1}, kAckTimeoutMs) &&
         Command(kSetControl, {kControlNoFlowControl}, kAckTimeoutMs) &&
         SetModemLine(kControlDtrOn) && SetModemLine(kControlRtsOff);
}

bool CRfc2217Device::SetBaudRate(int baudRate) {
  if (!IsStandardRate(baudRate)) return false;
  const auto rate = static_cast<uint32_t>(baudRate);
  if (!Command(kSetBaudRate,
               {static_cast<uint8_t>(rate >> 24), static_cast<uint8_t>(rate >> 16),
                static_cast<uint8_t>(rate >> 8), static_cast<uint8_t>(rate)},
               kAckTimeoutMs)) {
    return false;
  }
  m_baudRate = baudRate;
  return true;
}

bool CRfc2217Device::SetModemLine(uint8_t control) {
  if (m_modemLinesIgnored) return SendCommand(kSetControl, {control});
  // The stop size again, which every server confirms, right behind: replies come in the
  // order of their commands, so when its reply arrives without one for the modem line
  // before it, the server has passed over the line. ser2net does so for a pseudo-terminal,
  // which has no modem lines, and a local pseudo-terminal ignores them the same way.
  m_replies.clear();
  if (!SendCommand(kSetControl, {control}) || !SendCommand(kSetStopSize, {kStopSize1}) ||
      !AwaitReply(kSetStopSize, DeadlineAfter(kAckTimeoutMs))) {
    return false;
  }
  if (Replied(kSetControl)) return true;
  m_modemLinesIgnored = true;
  wxLogMessage("%s: the server does not confirm DTR/RTS (its port has no modem lines)", m_server);
  return true;
}

bool CRfc2217Device::SendCommand(uint8_t command, const std::vector<uint8_t>& value) {
  std::vector<uint8_t> bytes = {kIac, kSb, kOptionComPort, command};
  for (const uint8_t byte : value) {
    bytes.push_back(byte);
    if (byte == kIac) bytes.push_back(kIac);
  }
  bytes.insert(bytes.end(), {kIac, kSe});
  return Send(bytes);
}

bool CRfc2217Device::Command(uint8_t command, const std::vector<uint8_t>& value, int timeoutMs) {
  m_replies.clear();
  const Clock::time_point start = Clock::now();
  if (!SendCommand(command, value) || !AwaitReply(command, DeadlineAfter(timeoutMs))) {
    return false;
  }
  if (!m_measured) return true;
  // The quickest exchange is the network's share; the slower ones include the server's work
  // on its device, which a local port has as well.
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  const int roundTripMs = static_cast<int>(std::ceil(ms));
  m_roundTripMs = m_roundTripMs < 0 ? roundTripMs : std::min(m_roundTripMs, roundTripMs);
  return true;
}

bool CRfc2217Device::AwaitReply(uint8_t command, Clock::time_point deadline) {
  while (!Replied(command)) {
    if (!Pump(deadline)) return false;
  }
  return true;
}

bool CRfc2217Device::Replied(uint8_t command) const {
  const uint8_t reply = static_cast<uint8_t>(command + kServerReplyOffset);
  return std::find(m_replies.begin(), m_replies.end(), reply) != m_replies.end();
}

bool CRfc2217Device::Purge() {
  m_data.clear();
  m_purging = true;
  const bool purged = Command(kPurgeData, {kPurgeBoth}, kAckTimeoutMs);
  m_purging = false;
  return purged;
}

bool CRfc2217Device::Write(const uint8_t* bytes, size_t length, int stallMs) {
  std::vector<uint8_t> escaped;
  escaped.reserve(length + length / 64 + 1);
  for (size_t i = 0; i < length; ++i) {
    escaped.push_back(bytes[i]);
    if (bytes[i] == kIac) escaped.push_back(kIac);
  }
  if (!SendRaw(escaped.data(), escaped.size(), stallMs)) return false;
  if (m_baudRate <= 0) return true;
  const auto lineTime = [&](double byteCount) {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(byteCount * kBitsPerByte / m_baudRate));
  };
  m_lineFreeAt = std::max(m_lineFreeAt, Clock::now()) + lineTime(double(length));
  std::this_thread::sleep_until(m_lineFreeAt - lineTime(kLineQueueBytes));
  return true;
}

bool CRfc2217Device::Send(const std::vector<uint8_t>& bytes) {
  return SendRaw(bytes.data(), bytes.size(), kAckTimeoutMs);
}

bool CRfc2217Device::SendRaw(const uint8_t* bytes, size_t length, int stallMs) {
  if (m_gone) return false;
  const CTcpConnection::Transfer sent = m_connection.Send(bytes, length, stallMs);
  if (sent == CTcpConnection::Transfer::kLost) m_gone = true;
  return sent == CTcpConnection::Transfer::kDone;
}

size_t CRfc2217Device::ReadSome(uint8_t* bytes, size_t length, Clock::time_point deadline) {
  while (m_data.empty() && !m_gone && Pump(deadline)) {
  }
  const size_t count = std::min(length, m_data.size());
  std::copy_n(m_data.begin(), count, bytes);
  m_data.erase(m_data.begin(), m_data.begin() + static_cast<std::ptrdiff_t>(count));
  return count;
}

bool CRfc2217Device::Pump(Clock::time_point deadline) {
  if (m_gone) return false;
  size_t received = 0;
  const CTcpConnection::Transfer got =
      m_connection.Receive(m_received.data(), m_received.size(), &received, deadline);
  if (got == CTcpConnection::Transfer::kLost) m_gone = true;
  if (got != CTcpConnection::Transfer::kDone) return false;
  for (size_t i = 0; i < received; ++i) Decode(m_received[i]);
  return true;
}

void CRfc2217Device::Decode(uint8_t byte) {
  switch (m_parse) {
    case Parse::kData:
      if (byte == kIac) {
        m_parse = Parse::kIac;
      } else if (!m_purging) {
        m_data.push_back(byte);
      }
      return;
    case Parse::kIac:
      m_parse = Parse::kData;
      if (byte == kIac) {
        if (!m_purging) m_data.push_back(byte);
      } else if (byte >= kWill && byte <= kDont) {
        m_verb = byte;
        m_parse = Parse::kVerb;
      } else if (byte == kSb) {
        m_sub.clear();
        m_subTooLong = false;
        m_parse = Parse::kSub;
      }
      // Go-ahead, no-operation and the other bare commands carry nothing for a port.
      return;
    case Parse::kVerb:
      m_parse = Parse::kData;
      OnVerb(m_verb, byte);
      return;
    case Parse::kSub:
      if (byte == kIac) {
        m_parse = Parse::kSubIac;
      } else if (m_sub.size() < kMaxSubnegotiationBytes) {
        m_sub.push_back(byte);
      } else {
        m_subTooLong = true;
      }
      return;
    case Parse::kSubIac:
      if (byte == kIac) {
        m_parse = Parse::kSub;
        if (m_sub.size() < kMaxSubnegotiationBytes) m_sub.push_back(kIac);
        return;
      }
      m_parse = Parse::kData;
      // IAC SE ends it; any other command ends a broken one, which is dropped.
      if (byte == kSe && !m_subTooLong) OnSubnegotiation();
      return;
  }
}

void CRfc2217Device::OnSubnegotiation() {
  if (m_sub.size() < 2 || m_sub[0] != kOptionComPort) return;
  // Notifications of line and modem state, flow control and signatures change nothing here;
  // a reply only ends a command's wait.
  const uint8_t reply = m_sub[1];
  if (reply < kServerReplyOffset + kSetBaudRate || reply > kServerReplyOffset + kPurgeData) return;
  if (m_replies.size() < kMaxPendingReplies) m_replies.push_back(reply);
  // Whatever data follows the purge's reply is new.
  if (reply == kServerReplyOffset + kPurgeData) m_purging = false;
}

bool CRfc2217Device::WeSpeak(uint8_t option) {
  return option == kOptionComPort || option == kOptionBinary || option == kOptionSuppressGoAhead;
}

void CRfc2217Device::OnVerb(uint8_t verb, uint8_t option) {
  // RFC 1143's rule in short: answer only a change of state, never a confirmation, so that
  // no two ends ever loop; refuse what we do not speak once.
  const bool positive = verb == kWill || verb == kDo;
  const bool ours = verb == kDo || verb == kDont;  // about what we do, or what the server does
  Option& state = ours ? m_local[option] : m_remote[option];
  // The server may not take our part: it never gets a COM port of ours.
  const bool wanted = WeSpeak(option) && (ours || option != kOptionComPort);
  if (positive && wanted) {
    if (!state.enabled && !state.requested) SendVerb(ours ? kWill : kDo, option);
    state.enabled = true;
    state.requested = false;
  } else if (positive) {
    if (!m_refused[option]) SendVerb(ours ? kWont : kDont, option);
    m_refused[option] = true;
  } else {
    if (state.enabled && !state.requested) SendVerb(ours ? kWont : kDont, option);
    state.enabled = false;
    state.requested = false;
    if (ours && option == kOptionComPort) m_comPortRefused = true;
  }
}

void CRfc2217Device::SendVerb(uint8_t verb, uint8_t option) { Send({kIac, verb, option}); }

}  // namespace

bool IsNetworkPortName(const wxString& portName) {
  return portName.Lower().StartsWith(kScheme);
}

wxString NetworkPortAddress::Server() const {
  return (host.Contains(":") ? "[" + host + "]" : host) + ":" + port;
}

bool ParseNetworkPortName(const wxString& portName, NetworkPortAddress& address) {
  if (!IsNetworkPortName(portName)) return false;
  const wxString rest = portName.Mid(std::size(kScheme) - 1);
  wxString host;
  wxString port;
  if (rest.StartsWith("[")) {
    const size_t close = rest.find(']');
    if (close == wxString::npos || rest.Mid(close + 1, 1) != ":") return false;
    host = rest.Mid(1, close - 1);
    port = rest.Mid(close + 2);
    if (!host.Contains(":")) return false;
  } else {
    host = rest.BeforeLast(':');
    port = rest.AfterLast(':');
    if (!rest.Contains(":") || host.Contains(":")) return false;
  }
  unsigned long number = 0;
  if (host.empty() || port.empty() || !port.IsNumber() || !port.ToULong(&number) ||
      number < 1 || number > 65535 || port.StartsWith("0")) {
    return false;
  }
  for (const wxUniChar ch : host) {
    if (ch == '/' || ch == '@' || ch == '?' || ch == '#' || ch == '[' || ch == ']' ||
        wxIsspace(ch)) {
      return false;
    }
  }
  address.host = host;
  address.port = port;
  return true;
}

std::unique_ptr<CComDevice> MakeRfc2217Device() { return std::make_unique<CRfc2217Device>(); }
