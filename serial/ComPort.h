// The loader's only access to the RS232 link: blocking byte, line and pattern operations
// over a serial device. One contract, three devices below it (ComDevice.h): a POSIX termios
// device (ComPortPosix.cpp), a Windows communications device opened for synchronous I/O
// (ComPortWin.cpp) and a port served over the network by RFC 2217 (Rfc2217Device.cpp); the
// line, pattern and byte logic above them is shared (ComPort.cpp).
//
// Contract shared by every operation:
// - Time-outs are signed 32-bit milliseconds measured on a monotonic clock from the
//   start of the operation (one deadline per operation, never a sum of waits).
//   0 means "take only what is already received and return at once"; a negative
//   time-out counts as 0.
// - Results are bool, true = success. Nothing throws and, but for a vanished device,
//   nothing is logged here; the caller decides what to report.
// - Every operation on a closed port returns false without touching the system,
//   except Close and IsOpen. SendBreak on a closed port still waits its time.
// - A device that vanishes (adapter pulled, pty master closed) ends the read or write
//   that finds it gone at once, and every later read and write fails at once without a
//   system call, until the port is opened again (Reopen). The port then logs, once, "the
//   adapter on <port name> was disconnected" ("the connection to <port name> was lost" for a
//   network port), and Reopen logs where the adapter is back: the only lines this class
//   ever logs, but for a network port's round trip when it opens and its server's silence
//   on DTR/RTS. A caller that polls the port in a loop must look at LostDevice(), or it
//   would spin.
//   No operation busy-waits.
// - One thread uses a port at a time; there is no lock.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "serial/AdapterIdentity.h"
#include "serial/PortOpenStatus.h"

class CComDevice;

class CComPort {
 public:
  CComPort();
  virtual ~CComPort();
  CComPort(const CComPort&) = delete;
  CComPort& operator=(const CComPort&) = delete;

  // Opens the port for exclusive use, then applies Configure(baudRate); closes first if
  // open. On failure the port is left closed and GetOpenStatus() says why.
  // POSIX: an absolute device path ("/dev/ttyUSB0") or a name under /dev ("ttyUSB0",
  // "pts/3"), case kept. A port counts as held by another program, and is refused even for
  // root, when a live process holds its lock file (LCK..name in the lock folder), its
  // advisory flock(), its TIOCEXCL flag, or simply has it open (found through /proc;
  // the process at the far end of a pseudo-terminal does not count). While open, this
  // object holds all three claims: its own lock file, flock() and TIOCEXCL.
  // Windows: a port name ("COM1", "COM12"), opened as the device "\\.\" + name with no
  // sharing, which is the whole claim: a port another program has open is refused with
  // access denied (kBusy); a name the system does not know is kMissing.
  // Any system: "rfc2217://host:port" or "rfc2217://[IPv6 address]:port", a port that a
  // server on the network serves by RFC 2217 (Rfc2217Device.h says what it accepts from it);
  // the name is kept as written.
  bool Open(const wxString& portName, int baudRate);
  // Why the latest Open failed (kNone after a successful one), and in lockNote, whatever the
  // result, why the device goes without a lock file of ours.
  const PortOpenStatus& GetOpenStatus() const { return m_openStatus; }
  // Idempotent; releases the claims this object took (the exclusive flag only if it set
  // it, the lock file only if it created it), so the device can be opened again.
  void Close();
  // For a process that ends while another thread may still be using the port: gives up the
  // exclusive flag and the lock file without closing the device, so the next program (or
  // the next run) can open it. The flock() goes with the process.
  void ReleaseClaims();
  bool IsOpen() const;
  // True once a read or write found the device gone (adapter pulled, line hung up, the
  // network connection lost); cleared by a successful Open.
  bool LostDevice() const { return m_lost; }
  // For a port whose device went away: closes it and opens it again at its latest baud
  // rate, under its old name when that is the same adapter (or one that cannot be told
  // from another), else under the name the same adapter has now (FindAdapter). False when
  // the adapter is not back; the port is then closed and still lost, and keeps its name
  // and identity for the next try. Logs "the adapter on <old name> is back", "... is back
  // as <new name>" or "... is not back".
  bool Reopen();
  // The name given to the latest Open, or the one Reopen found.
  const wxString& GetPortName() const { return m_portName; }
  // The USB adapter behind the port, read at Open; empty when not on USB (Windows: always).
  const AdapterIdentity& GetAdapterIdentity() const { return m_identity; }
  // How much longer than on a local line an answer takes to come back, in ms: the round
  // trip measured when a network port opened, 0 on a local port. A wait that was sized for
  // a local line (a short answer window) adds it; the long time-outs have room enough.
  int ExtraLatencyMs() const;

  // A complete new line setting: baudRate, 8N1, raw, no flow control, DTR on, RTS off;
  // then the default read time-out of 1000 ms. DTR/RTS are best effort only on devices
  // without modem-control lines (pseudo-terminals); elsewhere failing to set them fails.
  // Rates: 1200 to 921600 of the standard series (9600, 57600 and 115200 among them);
  // any other rate fails.
  bool Configure(int baudRate);
  // Changes only the baud rate of the current setting.
  bool SetBaudRate(int baudRate);
  // Total time-out for the following reads; 0 returns at once with what is buffered.
  // False on a closed port.
  bool SetReadTimeout(int timeoutMs);

  // True only if every byte was handed to the driver. Partial writes are continued;
  // a device that accepts nothing for kWriteStallTimeoutMs fails the write.
  bool Write(const void* data, size_t length);
  bool WriteByte(uint8_t byte);
  // Sends text one character per byte, optionally framed by CR (0x0D) before and after.
  // Characters below 0x80 go as themselves; U+FF80..U+FFFF (how ReadLine widens the
  // bytes 0x80..0xFF) go back out as those bytes; anything else goes as "_" (0x5F).
  bool SendCommand(const wxString& text, bool leadingCR = true, bool trailingCR = true);

  // Reads up to length bytes within timeoutMs. True only when exactly length arrived.
  // *received (if given) is set to the count actually read, also on a short read.
  bool Read(void* buffer, size_t length, int timeoutMs);
  bool Read(void* buffer, size_t length, size_t* received, int timeoutMs);
  // One non-empty line; CR or LF ends it, empty lines are skipped, the terminator is not
  // stored. totalMs bounds the first byte and roughly the whole line; once it is used up
  // each further byte still gets minMs. Bytes 0x80..0xFF become U+FF80..U+FFFF.
  // The port is read in chunks into the object's own buffer; bytes after the line stay
  // there for the next operation. A line that reaches kMaxLineBytes without a terminator
  // is garbage: false, with those bytes consumed. The rest of it, up to its line end, is
  // not handed back as a line: the following ReadLine calls drop it before they read one
  // (at most kMaxLineBytes of it per call, which is then false). Read and Purge forget it.
  // On false, line holds what was collected so far.
  bool ReadLine(wxString& line, int totalMs, int minMs);
  // How a line read ended, for callers that go on past garbage: ReadLine is true exactly
  // for kLine.
  enum class LineRead { kLine, kTimedOut, kTooLong };
  LineRead ReadTextLine(wxString& line, int totalMs, int minMs);
  // Reads lines until one matches the extended regular expression (search semantics
  // over the line; case-insensitive on request); every line that arrives re-arms the
  // full time-out, with 10 ms of grace per byte, and a line cut as too long counts as one
  // that does not match. A unit that never stops talking cannot hold the call, though:
  // the whole wait ends after MatchWaitLimitMs(timeoutMs) whatever arrives. A pattern that
  // does not compile never matches. On false, line holds the partial line of the last read.
  bool WaitForMatch(wxString& line, const wxString& pattern, bool ignoreCase, int timeoutMs);
  bool WaitForMatch(const wxString& pattern, bool ignoreCase, int timeoutMs);
  // Reads exactly length bytes and compares them; the bytes are consumed either way.
  bool ExpectBytes(const void* bytes, size_t length, int timeoutMs);
  bool ExpectByte(uint8_t byte, int timeoutMs);
  // Consumes the stream until the last length bytes equal the given ones; each byte
  // gets the full time-out, and the whole scan ends after MatchWaitLimitMs(timeoutMs).
  bool ScanForBytes(const void* bytes, size_t length, int timeoutMs);
  // The bound of a wait that each arriving line or byte re-arms: a few of its time-outs,
  // and never less than the floor, so a time-out of 0 still reads what is buffered.
  static int64_t MatchWaitLimitMs(int timeoutMs);

  // After a line that ended in CR: consumes the LF of a CR LF pair (and any further line
  // end bytes received with it), so binary data that follows the line starts clean. Waits
  // up to graceMs only while nothing has arrived after the line, and returns as soon as
  // something has. Any other byte is kept for the next read. False on a closed port.
  bool SkipLineEnd(int graceMs);

  // Discards both directions' buffered data.
  bool Purge();
  // On a pseudo-terminal these succeed without any effect on the line.
  bool SetBreak();
  bool ClearBreak();
  // SetBreak, wait timeoutMs, ClearBreak; the wait and the release happen even when
  // asserting failed. True only if both succeeded.
  bool SendBreak(int timeoutMs);

  static constexpr int kDefaultReadTimeoutMs = 1000;
  static constexpr int kLineByteGraceMs = 10;  // WaitForMatch's per-byte minimum
  static constexpr int kWriteStallTimeoutMs = 10000;
  // Longer than any answer of the unit.
  static constexpr size_t kMaxLineBytes = 4096;
  // A wait re-armed by every line lasts at most this many of its time-outs: room for the
  // unit's unrelated lines before the answer, but an end for a unit that babbles for good.
  static constexpr int kMatchWaitLimitFactor = 5;
  static constexpr int kMatchWaitFloorMs = 200;

 private:
  // The device's read: waits until deadline for at least one byte, then returns at once
  // with up to length of what has arrived; 0 on time-out. A device found gone (or lost
  // before) returns 0 at once.
  size_t ReadSome(uint8_t* bytes, size_t length, std::chrono::steady_clock::time_point deadline);
  // Reads what the driver has into m_in (which must be empty), waiting for at least one
  // byte until deadline. False on time-out or when the device is gone.
  bool FillBuffer(std::chrono::steady_clock::time_point deadline);
  // Reads straight from the device into bytes until length arrived or deadline; returns
  // the count.
  size_t ReadUntil(uint8_t* bytes, size_t length, std::chrono::steady_clock::time_point deadline);
  // Moves up to length buffered bytes to bytes; returns the count.
  size_t TakeBuffered(uint8_t* bytes, size_t length);
  // The device went away: from now on the port fails at once; logged the first time.
  void NoteDeviceGone();
  // Notes a device that the latest call found gone; passes result through.
  template <typename T>
  T Checked(T result);

  std::unique_ptr<CComDevice> m_device;  // null until the first Open
  int m_readTimeoutMs = kDefaultReadTimeoutMs;
  bool m_lost = false;
  wxString m_portName;
  int m_baudRate = 0;  // the latest rate set, for Reopen
  AdapterIdentity m_identity;
  bool m_dropLineTail = false;  // ReadLine cut a line: its rest is dropped up to its end
  PortOpenStatus m_openStatus;
  static constexpr size_t kReadChunkBytes = 1024;
  uint8_t m_in[kReadChunkBytes];
  size_t m_inStart = 0;
  size_t m_inEnd = 0;
};

// Appends the system's serial ports to ports, in the system's order.
// POSIX: device paths such as "/dev/ttyUSB0": ttyS with a real UART behind it, ttyUSB,
// ttyACM, ttyAMA, ttyXRUSB and rfcomm. Pseudo-terminals never appear.
// Windows: the string values of the registry key HKEY_LOCAL_MACHINE
// "HARDWARE\DEVICEMAP\SERIALCOMM" ("COM1"), in the registry's value order; a value of
// another type is skipped, a missing key lists nothing.
void EnumeratePorts(wxArrayString& ports);
// The same listing from another place: POSIX, another copy of the tty class folder
// (normally /sys/class/tty); Windows, another registry key, written with its root
// ("HKEY_CURRENT_USER\Software\...").
void EnumeratePortsIn(const wxString& where, wxArrayString& ports);
// What the system says a port is. POSIX, from the tty class folder: for a USB adapter its
// manufacturer, product and serial number ("FTDI FT232R USB UART (A50285BI)"), for a
// built-in port its kind and address; empty for a path that is not /dev/<name> of a
// listed device. Windows: the device's friendly name from the Ports class of the device
// installer ("USB Serial Port"), without the "(COMn)" the system appends. Empty when
// nothing is known. Shown to the user, so the kinds are translated.
wxString DescribePort(const wxString& portPath);
