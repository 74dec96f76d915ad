// Commands, checks and faults of the simulated Renesas boot loader.
#include "sim/SimBootLoader.h"

#include <cstdio>

#include "sim/SimModuleLoader.h"

namespace {

// Formats one byte as "0x" and two uppercase hex digits, so 0xB3 becomes "0xB3". The 8-byte buffer
// holds those four characters and the terminator.
std::string Hex(uint8_t byte) {
  char text[8];
  snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

// Joins the Hex() form of each byte with single spaces. The three bytes 0xDF 0xFF 0x0F become
// "0xDF 0xFF 0x0F", and an empty string gives an empty string.
std::string HexBytes(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) text += (text.empty() ? "" : " ") + Hex(static_cast<uint8_t>(c));
  return text;
}

}  // namespace

// The lock is needed because Status() reads the override on the service thread. Passing nullopt
// goes back to SRD and SRD1 built from the chip's state.
void CSimBootLoader::SetStatusBytes(std::optional<std::string> bytes) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_statusOverride = std::move(bytes);
}

// Take() checks the flag for each byte, so a silent chip neither synchronises nor answers. Bytes
// at the wrong rate are still counted as garbage, because OnReceive counts them before Take()
// runs.
void CSimBootLoader::SetSilent(bool on) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_silent = on;
}

// Only one fault holds at a time: a new one replaces the last, and kNone clears it. Each command
// reads the fault when it is handled.
void CSimBootLoader::SetFault(CSimBootFault fault) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_fault = fault;
}

void CSimBootLoader::SetIdCode(const std::string& code) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_idCode = code;
}

void CSimBootLoader::SetRamProgram(const std::string& program) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_ramProgram = program;
}

bool CSimBootLoader::IsSynchronised() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_synchronised;
}

// This is true only after a passing ID check since the last OnEnter. OnEnter sets m_srd1 to 0, and
// EndIdCheck first sets it to the mismatch value.
bool CSimBootLoader::IsIdVerified() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_srd1 == kSrd1IdVerified;
}

bool CSimBootLoader::IsProgramRunning() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_programRunning;
}

// OnEnter does not clear this count, so it spans every entry into the boot loader; m_garbage below
// works the same way.
int CSimBootLoader::StatusReads() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_statusReads;
}

size_t CSimBootLoader::GarbageBytes() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_garbage;
}

int CSimBootLoader::ExpectedBaud() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_rate;
}

// A reset: the rate goes back to 9600, and synchronisation, ID verification, the running flag and
// any half-received command are dropped. The sender must send the zero bytes and the ID check
// again. Settings from the Set* calls and both counters are kept.
void CSimBootLoader::OnEnter(CSimLink&) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_rate = kBaud;
  m_zeroRun = 0;
  m_synchronised = false;
  m_srd1 = 0;
  m_programRunning = false;
  m_command = 0;
  m_args.clear();
}

size_t CSimBootLoader::OnReceive(CSimLink& link, const uint8_t* data, size_t size, bool wrongBaud) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (wrongBaud) {
    // Framing errors to the chip: they break a synchronisation or a command under way.
    m_garbage += size;
    // Resetting the run makes a synchronisation in progress start its 16 zeros over. A
    // synchronisation already reached is left as it is.
    m_zeroRun = 0;
    if (m_command != 0) Error(link, "command " + Hex(m_command) + " cut short by garbage");
    m_command = 0;
    Note(link, std::to_string(size) + " bytes at " + std::to_string(link.SlaveBaud()) +
                   " baud, listening at " + std::to_string(m_rate));
    return size;
  }
  // Bytes are taken one at a time so that a download ending mid-chunk can hand the line over at
  // once. If the download's last byte is data[9] of 20, this returns 10 and the other 10 bytes are
  // not consumed here.
  for (size_t i = 0; i < size; ++i) {
    Take(link, data[i]);
    if (link.SwitchPending()) return i + 1;  // the RAM program has the rest
  }
  return size;
}

// Before synchronisation, each byte counts towards the zero run. After it, a byte with no command
// pending is a command. Otherwise the byte is an argument of the pending command, collected until
// m_argsWanted is reached.
void CSimBootLoader::Take(CSimLink& link, uint8_t byte) {
  if (m_silent) return;
  if (!m_synchronised) {
    // Any non-zero byte restarts the run. After 15 zeros, one 0x01 and 16 more zeros, the chip
    // synchronises on the last of those 16.
    m_zeroRun = byte == kSyncByte ? m_zeroRun + 1 : 0;
    if (m_zeroRun >= kSyncZeroBytes) {
      m_synchronised = true;
      Note(link, "synchronised");
    }
    return;
  }
  if (m_command == 0) {
    Command(link, byte);
    return;
  }
  m_args += static_cast<char>(byte);
  // m_argsWanted grows in two steps: first the fixed leading bytes, then the variable part their
  // length field announces.
  if (m_args.size() < m_argsWanted) return;
  // The comparison with 4 makes the extension happen only once, since m_argsWanted is larger
  // afterwards. A length byte of 7 makes 4 + 7 = 11 argument bytes; a length of 0 ends the command
  // at once.
  if (m_command == kIdCheck && m_argsWanted == 4) {
    m_argsWanted += static_cast<uint8_t>(m_args[3]);  // the ID code follows its length
    if (m_args.size() < m_argsWanted) return;
  } else if (m_command == kDownload && m_argsWanted == 3) {
    // The length comes low byte first, so 0xA8 0x00 means 168 and the command wants 3 + 168 = 171
    // bytes. A length of 0 ends it at once with an empty program.
    m_argsWanted += static_cast<uint8_t>(m_args[0]) | static_cast<uint8_t>(m_args[1]) << 8;
    if (m_args.size() < m_argsWanted) return;
  }
  const uint8_t command = m_command;
  // The command is cleared before the handlers run, so the next byte starts a new command whatever
  // they decide.
  m_command = 0;
  if (command == kIdCheck) {
    EndIdCheck(link);
  } else if (EndDownload(link) && m_modules) {
    // kNoReadyLine is read only here in this file; it is passed to the module loader as a false
    // argument.
    m_modules->ExpectMainLoader(m_fault != CSimBootFault::kNoReadyLine);
    // After this, SwitchPending() is true, so OnReceive stops and returns the count taken so far.
    link.SwitchTo(CSimModuleLoader::kPieceName);
  }
}

// One-byte commands are answered here at once. 0xF5 and 0xFA only record the command and how many
// argument bytes to wait for; Take() finishes them.
void CSimBootLoader::Command(CSimLink& link, uint8_t byte) {
  switch (byte) {
    case kSyncByte:
      // Further adjustment bytes change nothing once the rate is known.
      break;
    case kSet9600:
      link.Send(std::string(1, static_cast<char>(byte)));
      m_rate = kBaud;
      Note(link, "echoed " + Hex(byte));
      break;
    case kSet57600:
      // With kNoBaudEcho the rate stays as it was, so bytes sent at 57600 would arrive as garbage.
      if (m_fault == CSimBootFault::kNoBaudEcho) {
        link.Transcript().Add(CSimEventKind::kFault, "boot loader: no echo of " + Hex(byte),
                              link.SlaveBaud());
        break;
      }
      // The echo still goes at the old rate; the chip listens at the new one after it.
      link.Send(std::string(1, static_cast<char>(byte)));
      m_rate = kFastBaud;
      Note(link, "echoed " + Hex(byte) + ", listening at 57600");
      break;
    case kReadStatus:
      // Every read is counted before it is answered, including reads answered by an override.
      ++m_statusReads;
      link.Send(Status());
      // The fault is logged only when Status() really sent the not-ready byte. An override takes
      // precedence, and at 9600 kBadStatus changes nothing.
      if (!m_statusOverride && m_fault == CSimBootFault::kBadStatus && m_rate == kFastBaud) {
        link.Transcript().Add(CSimEventKind::kFault, "boot loader: status not ready",
                              link.SlaveBaud());
      }
      Note(link, "status read");
      break;
    case kVersionOutput:
      if (m_fault == CSimBootFault::kNoVersion) {
        link.Transcript().Add(CSimEventKind::kFault, "boot loader: no version", link.SlaveBaud());
        break;
      }
      link.Send(kVersionText);
      Note(link, "version sent");
      break;
    case kIdCheck:
      m_command = byte;
      m_args.clear();
      m_argsWanted = 4;  // address (3 bytes) and length, then the code
      break;
    case kDownload:
      m_command = byte;
      m_args.clear();
      m_argsWanted = 3;  // length (2 bytes) and sum, then the program
      break;
    default:
      // An unknown byte gets no answer; the next byte is again read as a command.
      Error(link, "unknown command " + Hex(byte));
      break;
  }
}

// The outcome is set to mismatch first, so every failing branch, including the injected fault,
// leaves the ID unverified and later downloads refused. The checks run in order: address, declared
// length, code, fault.
void CSimBootLoader::EndIdCheck(CSimLink& link) {
  const std::string address = m_args.substr(0, 3);
  const size_t length = static_cast<uint8_t>(m_args[3]);
  const std::string code = m_args.substr(4);
  m_srd1 = kSrd1IdMismatch;
  if (address != std::string(reinterpret_cast<const char*>(kIdAddress), 3)) {
    Error(link, "ID check at address " + HexBytes(address));
  } else if (length != kIdBytes) {
    Error(link, "ID check of length " + std::to_string(length));
  } else if (code != m_idCode) {
    Error(link, "ID code " + HexBytes(code) + " does not match");
  } else if (m_fault == CSimBootFault::kIdNotVerified) {
    link.Transcript().Add(CSimEventKind::kFault, "boot loader: ID not verified", link.SlaveBaud());
  } else {
    m_srd1 = kSrd1IdVerified;
    Note(link, "ID verified");
  }
}

// The sum wraps at 8 bits: program bytes 0xF0 and 0x20 sum to 0x10.
bool CSimBootLoader::EndDownload(CSimLink& link) {
  const size_t length =
      static_cast<uint8_t>(m_args[0]) | static_cast<size_t>(static_cast<uint8_t>(m_args[1])) << 8;
  const uint8_t sum = static_cast<uint8_t>(m_args[2]);
  const std::string program = m_args.substr(3);
  uint8_t actual = 0;
  for (const char c : program) actual = static_cast<uint8_t>(actual + static_cast<uint8_t>(c));
  // Without SetRamProgram, any 168-byte program with the right sum is accepted. With it, both the
  // length and the bytes must match that program.
  const size_t expectedLength = m_ramProgram ? m_ramProgram->size() : kRamProgramBytes;
  if (m_srd1 != kSrd1IdVerified) {
    Error(link, "download before the ID was verified");
  } else if (length != expectedLength) {
    Error(link, "download of " + std::to_string(length) + " bytes");
  } else if (sum != actual) {
    Error(link, "download sum " + Hex(sum) + ", the program sums to " + Hex(actual));
  } else if (m_ramProgram && program != *m_ramProgram) {
    Error(link, "downloaded program differs");
  } else if (m_fault == CSimBootFault::kRejectSum) {
    link.Transcript().Add(CSimEventKind::kFault, "boot loader: sum rejected", link.SlaveBaud());
  } else {
    // This is the only place m_programRunning becomes true; OnEnter clears it.
    m_programRunning = true;
    Note(link, "RAM program running, listening at 115200");
    return true;
  }
  return false;
}

// The answer is either the override, byte for byte, or the two bytes SRD and SRD1. After a passing
// ID check with no fault, the answer is 0x80 0x0C. With kBadStatus at 57600, SRD is 0x00.
std::string CSimBootLoader::Status() const {
  if (m_statusOverride) return *m_statusOverride;
  const bool busy = m_fault == CSimBootFault::kBadStatus && m_rate == kFastBaud;
  return {static_cast<char>(busy ? 0 : kSrdReady), static_cast<char>(m_srd1)};
}

void CSimBootLoader::Note(CSimLink& link, const std::string& text) const {
  link.Transcript().Add(CSimEventKind::kNote, "boot loader " + text, link.SlaveBaud());
}

// Errors differ from notes only in kind and in the colon after "boot loader".
void CSimBootLoader::Error(CSimLink& link, const std::string& text) const {
  link.Transcript().Add(CSimEventKind::kError, "boot loader: " + text, link.SlaveBaud());
}
