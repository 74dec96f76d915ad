// The common programmer operations on the port.
#include "programmers/ModuleTransfer.h"

#include <wx/defs.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>

#include "programmers/TransferClock.h"
#include "run/LongWait.h"
#include "serial/UnitProtocol.h"

namespace {

const char kAck[] = {'O', 'K'};
constexpr size_t kAckBytes = sizeof(kAck);

}  // namespace

int Percent(uint64_t done, uint64_t total) {
  if (total == 0) return 0;
  // 128 bits: done * 100 must not wrap for any size.
  __extension__ using Wide = unsigned __int128;
  return static_cast<int>(Wide{done} * 100 / total);
}

CModuleTransfer::CModuleTransfer(CComPort& port, CRunHost& host) : m_port(port), m_host(host) {}

ProgrammerOutcome CModuleTransfer::RunWithRetry(const wxString& moduleName,
                                                const std::function<bool()>& runUpgrade) {
  for (;;) {
    const bool ok = runUpgrade();
    // A break cannot reach a unit whose adapter is gone: the question comes at once.
    if (m_port.LostDevice() ? m_host.IsClosing() : !BreakAndSettle()) {
      return ProgrammerOutcome::Stopped;
    }
    if (ok) return ProgrammerOutcome::Next;
    // Bytes a failed attempt left behind would precede the next "Main.Upgrade=OK" and
    // fail the retry for no reason.
    m_port.Purge();
    const bool lost = m_port.LostDevice();
    const Answer answer = lost ? AskAdapterRetry(moduleName) : AskRetry(moduleName);
    if (m_host.IsClosing()) return ProgrammerOutcome::Stopped;
    if (answer == Answer::No) return ProgrammerOutcome::Next;
    if (answer == Answer::Cancel) return ProgrammerOutcome::GiveUp;
    // An adapter plugged in again at once finds the unit still in the module's loader that
    // the pull cut off: the break it could not get before brings it back. What the unit sent
    // meanwhile (a network port's server passes on what its line received while the
    // connection was down) goes, as after a failed attempt.
    if (lost && !BreakAndSettle()) return ProgrammerOutcome::Stopped;
    if (lost) m_port.Purge();
  }
}

Answer CModuleTransfer::AskRetry(const wxString& moduleName) {
  QuestionFacts facts;
  facts.module = moduleName;
  return LogRetryAnswer(m_host.Ask(Question::RetryModule, facts));
}

Answer CModuleTransfer::AskAdapterRetry(const wxString& moduleName) {
  QuestionFacts facts;
  facts.module = moduleName;
  return LogRetryAnswer(
      AskForAdapter(Question::AdapterGoneModule, Question::AdapterStillGoneModule, facts));
}

Answer CModuleTransfer::LogRetryAnswer(Answer answer) {
  switch (answer) {
    case Answer::Yes:
      wxLogMessage("retry selected");
      break;
    case Answer::No:
      wxLogMessage("skip step selected");
      break;
    case Answer::Cancel:
      wxLogMessage("terminate selected");
      break;
  }
  return answer;
}

Answer CModuleTransfer::AskForAdapter(Question gone, Question stillGone, QuestionFacts facts) {
  facts.port = m_port.GetPortName();
  // Each round waits for the user (or the host's own bounded wait for the adapter).
  for (Question asked = gone;; asked = stillGone) {
    const Answer answer = m_host.Ask(asked, facts);
    if (answer != Answer::Yes || m_host.IsClosing() ||
        m_host.AwaitAdapter(m_port.GetPortName(), [this] { return m_port.Reopen(); })) {
      return answer;
    }
  }
}

bool CModuleTransfer::BreakAndSettle() {
  m_port.SendBreak(kBreakMs);
  return m_host.Pause(LongWait(kSettleAfterBreakMs));
}

bool CModuleTransfer::DownloadModuleLoader(const uint8_t* loader, size_t length,
                                           const wxString& readyPattern) {
  m_port.SendCommand(wxT("Main.Upgrade=Boot"), true, true);
  if (m_port.WaitForMatch(wxT("^Main\\.Upgrade=OK$"), true, kBootAnswerTimeoutMs) &&
      m_host.Pause(kBeforeLoaderMs)) {
    // A short write shows as the missing ready line below.
    m_port.Write(loader, length);
    if (WaitForReady(readyPattern, kBootAnswerTimeoutMs)) {
      wxLogMessage("download boot loader OK");
      return true;
    }
  }
  wxLogMessage("download boot loader error");
  return false;
}

bool CModuleTransfer::WaitForReady(const wxString& readyPattern, int timeoutMs) {
  if (!m_port.WaitForMatch(readyPattern, true, timeoutMs)) return false;
  m_port.SkipLineEnd(kLineEndGraceMs);
  return true;
}

bool CModuleTransfer::ExpectAck(int ackTimeoutMs) {
  return m_port.ExpectBytes(kAck, kAckBytes, ackTimeoutMs);
}

bool CModuleTransfer::SendBlocks(const uint8_t* data, size_t length, size_t blockSize,
                                 size_t windowBytes, int ackTimeoutMs, BlockOrder order) {
  if (length == 0) return true;
  // A window smaller than a block still lets one block go at a time.
  const size_t window = std::max<size_t>(1, windowBytes / blockSize);
  const CTransferClock clock(length);
  size_t sent = 0;
  size_t outstanding = 0;
  bool ok = true;
  while (ok && sent < length) {
    // A closing run waits for this worker; a long image must not hold it up.
    if (m_host.IsClosing()) {
      ok = false;
      break;
    }
    m_host.ShowBytes(sent, length);
    m_host.SetGauge(Percent(sent, length));
    m_host.ShowTimeLeft(clock.SecondsLeft(sent));
    if (outstanding >= window) {
      ok = ExpectAck(ackTimeoutMs);
      --outstanding;
    }
    if (ok) {
      const size_t block = std::min(length - sent, blockSize);
      const size_t offset = order == BlockOrder::kTopDown ? length - sent - block : sent;
      // A short write shows as a missing acknowledgement.
      m_port.Write(data + offset, block);
      ++outstanding;
      sent += block;
    }
  }
  for (; ok && outstanding > 0; --outstanding) ok = ExpectAck(ackTimeoutMs);
  if (ok) m_host.ShowBytes(length, length);
  m_host.ShowTimeLeft(-1);
  return ok;
}

bool CModuleTransfer::VerifyChecksum(uint32_t expected, int timeoutMs) {
  uint32_t value = 0;
  if (!ReadUInt32(value, timeoutMs)) {
    wxLogMessage("timeout reading checksum");
    return false;
  }
  return value == expected;
}

bool CModuleTransfer::ReadUInt32(uint32_t& value, int timeoutMs) {
  uint8_t bytes[4];
  if (!m_port.Read(bytes, sizeof bytes, timeoutMs)) return false;
  value = uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
  return true;
}

bool CModuleTransfer::WriteUInt32(uint32_t value) {
  const uint8_t bytes[] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                           static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return m_port.Write(bytes, sizeof bytes);
}

bool CModuleTransfer::WriteUInt16(uint16_t value) {
  const uint8_t bytes[] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return m_port.Write(bytes, sizeof bytes);
}

wxString CModuleTransfer::QueryValue(const wxString& key, int timeoutMs) {
  return ::QueryValue(m_port, key, timeoutMs);
}
