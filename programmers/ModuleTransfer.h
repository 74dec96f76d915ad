// The operations every module programmer is built from: the boot handshake that puts a
// module loader into the unit, the windowed block transfer with "OK" acknowledgements,
// checksum reads, big-endian writes, and the retry loop around a programming routine.
// Window-free: it works on a port and a run host, on the worker of the face that runs it.
//
// Contract shared by every operation:
// - Time-outs are milliseconds, measured by the port per operation (serial/ComPort.h).
// - Multi-byte numbers on the wire are big-endian.
// - Results are bool, true = success. The handshake and the checksum read log their own
//   lines; everything else leaves reporting to the programmer.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "run/RunHost.h"
#include "run/RunOutcome.h"
#include "serial/ComPort.h"

class CModuleTransfer {
 public:
  // Module loader handshake.
  static constexpr int kBootAnswerTimeoutMs = 3000;  // "Main.Upgrade=OK" and the ready line
  static constexpr int kBeforeLoaderMs = 100;        // the unit gets ready for the loader
  // The LF of a ready line ended by CR LF arrives this soon after its CR.
  static constexpr int kLineEndGraceMs = 10;
  // After a module's run, successful or not: a break returns the unit to its text protocol.
  static constexpr int kBreakMs = 50;
  static constexpr int kSettleAfterBreakMs = 2000;

  CModuleTransfer(CComPort& port, CRunHost& host);
  CModuleTransfer(const CModuleTransfer&) = delete;
  CModuleTransfer& operator=(const CModuleTransfer&) = delete;

  CComPort& Port() { return m_port; }
  CRunHost& Host() { return m_host; }

  // Runs runUpgrade until it succeeds or the user gives up, with a break and a settling
  // pause after every attempt and the retry question after a failure. Next after success or
  // Skip, GiveUp after Cancel, Stopped when the run closed meanwhile. An attempt that lost
  // the port's adapter gets the adapter's question instead (AskForAdapter), and a retry then
  // runs on the port found.
  ProgrammerOutcome RunWithRetry(const wxString& moduleName,
                                 const std::function<bool()>& runUpgrade);
  // The Retry / Skip / Cancel question for moduleName; logs the answer.
  Answer AskRetry(const wxString& moduleName);
  // The retry question after an attempt whose adapter was pulled: gone asks the user to plug
  // it in again (facts name this port). On Yes the port is reopened where the adapter is now
  // (CComPort::Reopen, through the host's AwaitAdapter); while the adapter is not back,
  // stillGone is asked instead. Returns the last answer, not logged.
  Answer AskForAdapter(Question gone, Question stillGone, QuestionFacts facts);
  // A 50 ms break, then 2 s for the unit to settle. False when the run closed.
  bool BreakAndSettle();

  // Puts a module's loader program into the unit: "Main.Upgrade=Boot", "Main.Upgrade=OK",
  // the loader's bytes, then a line matching readyPattern (case-insensitive). Logs
  // "download boot loader OK" or "... error" (the log's long-standing wording).
  bool DownloadModuleLoader(const uint8_t* loader, size_t length, const wxString& readyPattern);
  // The module loader's ready line (case-insensitive), with its line end consumed so the
  // module's binary answers that follow start clean.
  bool WaitForReady(const wxString& readyPattern, int timeoutMs);

  // The order blocks leave in: from the start of the data, or from its end down (the last
  // block first; a short piece, if any, is then the start of the data and goes last).
  enum class BlockOrder { kUpward, kTopDown };

  // Sends length bytes in blocks of blockSize (one of them short), keeping at most
  // windowBytes / blockSize blocks unacknowledged; each block is answered with "OK"
  // within ackTimeoutMs. Before each block the gauge shows the percentage sent of this
  // transfer and the time-left note is updated. False at the first missing or wrong
  // acknowledgement, or once the run is closing; nothing is resent. Length 0 sends
  // nothing and touches no gauge.
  bool SendBlocks(const uint8_t* data, size_t length, size_t blockSize, size_t windowBytes,
                  int ackTimeoutMs, BlockOrder order = BlockOrder::kUpward);
  // Waits for one "OK" acknowledgement.
  bool ExpectAck(int ackTimeoutMs);

  // Reads exactly 4 bytes; true when they are expected. Logs "timeout reading checksum"
  // when they do not all come; a mismatch is left to the caller to report.
  bool VerifyChecksum(uint32_t expected, int timeoutMs);
  bool ReadUInt32(uint32_t& value, int timeoutMs);
  bool WriteUInt32(uint32_t value);
  bool WriteUInt16(uint16_t value);
  // "key?" and the value of its answer line; empty when none came.
  wxString QueryValue(const wxString& key, int timeoutMs);

 private:
  // AskForAdapter with the Retry / Skip / Cancel buttons; the answer is logged.
  Answer AskAdapterRetry(const wxString& moduleName);
  // Logs the answer to a Retry / Skip / Cancel question; returns it.
  static Answer LogRetryAnswer(Answer answer);

  CComPort& m_port;
  CRunHost& m_host;
};

// Integer percentage of done out of total without overflow for any size; 0 when total is 0.
int Percent(uint64_t done, uint64_t total);
