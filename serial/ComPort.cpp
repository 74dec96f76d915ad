// CComPort: what every device shares. Lines, patterns, byte comparisons and text framing
// work on the object's read buffer and the device's reads (ComDevice.h), each operation
// against one steady-clock deadline.
#include "serial/ComPort.h"

#include <wx/log.h>
#include <wx/regex.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "serial/ComDevice.h"
#include "serial/ComPortDeadline.h"
#include "serial/Rfc2217Device.h"

using comport::Clock;
using comport::DeadlineAfter;

namespace {

constexpr uint8_t kCR = 0x0D;
constexpr uint8_t kLF = 0x0A;
constexpr uint8_t kUnsendable = '_';
// ReadLine widens the bytes 0x80..0xFF as signed 8-bit values into U+FF80..U+FFFF.
constexpr wxUniChar::value_type kWidenedHighBytes = 0xFF00;

}  // namespace

CComPort::CComPort() = default;

CComPort::~CComPort() { Close(); }

bool CComPort::Open(const wxString& portName, int baudRate) {
  Close();
  m_openStatus = PortOpenStatus();
  m_lost = false;
  m_portName = portName;
  m_identity = AdapterIdentity();
  m_device = IsNetworkPortName(portName) ? MakeRfc2217Device() : MakeSystemDevice();
  if (!m_device->Open(portName, baudRate, m_openStatus)) return false;
  m_baudRate = baudRate;
  m_readTimeoutMs = kDefaultReadTimeoutMs;
  m_identity = m_device->Identity();
  return true;
}

void CComPort::Close() {
  m_inStart = m_inEnd = 0;
  m_dropLineTail = false;
  if (m_device) m_device->Close();
}

void CComPort::ReleaseClaims() {
  if (m_device) m_device->ReleaseClaims();
}

bool CComPort::IsOpen() const { return m_device && m_device->IsOpen(); }

int CComPort::ExtraLatencyMs() const { return IsOpen() ? m_device->ExtraLatencyMs() : 0; }

template <typename T>
T CComPort::Checked(T result) {
  if (m_device->Gone()) NoteDeviceGone();
  return result;
}

bool CComPort::Configure(int baudRate) {
  if (!IsOpen() || !Checked(m_device->SetLine(baudRate))) return false;
  m_baudRate = baudRate;
  return SetReadTimeout(kDefaultReadTimeoutMs);
}

bool CComPort::SetBaudRate(int baudRate) {
  if (!IsOpen() || !Checked(m_device->SetBaudRate(baudRate))) return false;
  m_baudRate = baudRate;
  return true;
}

bool CComPort::SetReadTimeout(int timeoutMs) {
  if (!IsOpen()) return false;
  m_readTimeoutMs = std::max(timeoutMs, 0);
  return true;
}

bool CComPort::Write(const void* data, size_t length) {
  if (!IsOpen() || m_lost) return false;
  return Checked(
      m_device->Write(static_cast<const uint8_t*>(data), length, kWriteStallTimeoutMs));
}

size_t CComPort::ReadSome(uint8_t* bytes, size_t length, Clock::time_point deadline) {
  if (m_lost) return 0;
  return Checked(m_device->ReadSome(bytes, length, deadline));
}

bool CComPort::Purge() {
  if (!IsOpen()) return false;
  m_inStart = m_inEnd = 0;
  m_dropLineTail = false;
  return Checked(m_device->Purge());
}

bool CComPort::SetBreak() { return IsOpen() && Checked(m_device->SetBreak(true)); }

bool CComPort::ClearBreak() { return IsOpen() && Checked(m_device->SetBreak(false)); }

bool CComPort::Reopen() {
  const wxString name = m_portName;
  const AdapterIdentity identity = m_identity;
  const int baudRate = m_baudRate;
  // Another adapter that took the old name is not the one the unit hangs on, and is not even
  // opened: opening it would raise its control lines.
  if ((!identity.IsKnown() || IdentifyPort(name).SameAdapter(identity)) && Open(name, baudRate)) {
    wxLogMessage(IsNetworkPortName(name) ? "the connection to %s is back"
                                         : "the adapter on %s is back",
                 name);
    return true;
  }
  const wxString found = identity.IsKnown() ? FindAdapter(identity) : wxString();
  if (!found.empty() && found != name && Open(found, baudRate)) {
    wxLogMessage("the adapter on %s is back as %s", name, found);
    return true;
  }
  Close();
  m_portName = name;
  m_identity = identity;
  m_baudRate = baudRate;
  m_lost = true;
  wxLogMessage(IsNetworkPortName(name) ? "the connection to %s is not back"
                                       : "the adapter on %s is not back",
               name);
  return false;
}

void CComPort::NoteDeviceGone() {
  if (m_lost) return;
  m_lost = true;
  wxLogMessage(IsNetworkPortName(m_portName) ? "the connection to %s was lost"
                                             : "the adapter on %s was disconnected",
               m_portName);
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
  // Binary data follows: the tail of a cut line is no longer looked for.
  m_dropLineTail = false;
  const Clock::time_point deadline = DeadlineAfter(m_readTimeoutMs);
  auto* bytes = static_cast<uint8_t*>(buffer);
  size_t got = TakeBuffered(bytes, length);
  if (got < length) got += ReadUntil(bytes + got, length - got, deadline);
  if (received) *received = got;
  return got == length;
}

size_t CComPort::ReadUntil(uint8_t* bytes, size_t length, Clock::time_point deadline) {
  size_t got = 0;
  while (got < length) {
    const size_t n = ReadSome(bytes + got, length - got, deadline);
    if (n == 0) break;
    got += n;
  }
  return got;
}

bool CComPort::FillBuffer(Clock::time_point deadline) {
  m_inStart = 0;
  m_inEnd = ReadSome(m_in, sizeof m_in, deadline);
  return m_inEnd > 0;
}

size_t CComPort::TakeBuffered(uint8_t* bytes, size_t length) {
  const size_t count = std::min(length, m_inEnd - m_inStart);
  std::memcpy(bytes, m_in + m_inStart, count);
  m_inStart += count;
  return count;
}

bool CComPort::ReadLine(wxString& line, int totalMs, int minMs) {
  return ReadTextLine(line, totalMs, minMs) == LineRead::kLine;
}

CComPort::LineRead CComPort::ReadTextLine(wxString& line, int totalMs, int minMs) {
  // A monotonic clock: a wall clock set back mid-line would stretch the wait for the
  // next byte by the step.
  const Clock::time_point start = Clock::now();
  line.clear();
  if (!SetReadTimeout(totalMs)) return LineRead::kTimedOut;
  size_t length = 0;
  int64_t timeoutMs = totalMs;
  for (;;) {
    if (m_inStart == m_inEnd &&
        !FillBuffer(DeadlineAfter(static_cast<int>(std::max<int64_t>(timeoutMs, 0))))) {
      return LineRead::kTimedOut;
    }
    while (m_inStart < m_inEnd) {
      const uint8_t byte = m_in[m_inStart++];
      if (byte == kCR || byte == kLF) {
        if (length != 0 && !m_dropLineTail) return LineRead::kLine;
        m_dropLineTail = false;
        length = 0;
        continue;
      }
      if (!m_dropLineTail) {
        line += byte < 0x80 ? wxUniChar(byte) : wxUniChar(kWidenedHighBytes + byte);
      }
      // The rest of a cut line is no line of its own. It is dropped in pieces of the same
      // size, so an endless line still hands control back to the caller now and then.
      if (++length >= kMaxLineBytes) {
        m_dropLineTail = true;
        return LineRead::kTooLong;
      }
    }
    // In 64 bits: totalMs minus the elapsed time cannot overflow for any int total.
    const int64_t elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    timeoutMs = std::max<int64_t>(int64_t{totalMs} - elapsedMs, minMs);
  }
}

int64_t CComPort::MatchWaitLimitMs(int timeoutMs) {
  return std::max<int64_t>(int64_t{std::max(timeoutMs, 0)} * kMatchWaitLimitFactor,
                           kMatchWaitFloorMs);
}

bool CComPort::WaitForMatch(wxString& line, const wxString& pattern, bool ignoreCase,
                            int timeoutMs) {
  wxRegEx regex;
  {
    // A pattern that does not compile simply never matches; the toolkit would log it.
    wxLogNull quiet;
    regex.Compile(pattern, wxRE_EXTENDED | wxRE_NOSUB | (ignoreCase ? wxRE_ICASE : 0));
  }
  const Clock::time_point limit =
      Clock::now() + std::chrono::milliseconds(MatchWaitLimitMs(timeoutMs));
  for (;;) {
    const int64_t leftMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now()).count();
    const int waitMs = static_cast<int>(std::clamp<int64_t>(leftMs, 0, std::max(timeoutMs, 0)));
    const LineRead read = ReadTextLine(line, waitMs, kLineByteGraceMs);
    if (read == LineRead::kTimedOut) return false;
    if (read == LineRead::kLine && regex.IsValid() && regex.Matches(line)) return true;
    if (Clock::now() >= limit) return false;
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
  const Clock::time_point limit =
      Clock::now() + std::chrono::milliseconds(MatchWaitLimitMs(timeoutMs));
  std::vector<uint8_t> window(length);
  if (!Read(window.data(), length, timeoutMs)) return false;
  while (std::memcmp(window.data(), bytes, length) != 0) {
    if (Clock::now() >= limit) return false;
    std::rotate(window.begin(), window.begin() + 1, window.end());
    if (!Read(&window.back(), 1, timeoutMs)) return false;
  }
  return true;
}

bool CComPort::SkipLineEnd(int graceMs) {
  if (!IsOpen()) return false;
  // The LF of a CR LF pair follows its CR at once: only while nothing at all has come after
  // the line is there a reason to wait. Once bytes are there, the line end is whatever of
  // them are CR or LF, and nothing more is awaited. Looked at in the buffer, so a byte that
  // is no line end stays there for the next read.
  if (m_inStart == m_inEnd && !FillBuffer(DeadlineAfter(graceMs))) return true;
  while (m_inStart < m_inEnd && (m_in[m_inStart] == kCR || m_in[m_inStart] == kLF)) ++m_inStart;
  return true;
}

bool CComPort::SendBreak(int timeoutMs) {
  const bool asserted = SetBreak();
  std::this_thread::sleep_for(std::chrono::milliseconds(std::max(timeoutMs, 0)));
  const bool released = ClearBreak();
  return asserted && released;
}
