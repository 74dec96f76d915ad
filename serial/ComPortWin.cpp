// The Windows serial device below CComPort: a communications device opened for synchronous
// (non-overlapped) I/O: CreateFileW on "\\.\" + name with no sharing, the line setting
// through a DCB, every read bounded by COMMTIMEOUTS set for its own deadline; the port
// list from the registry and each port's friendly name from the device installer.
#include <windows.h>
// After windows.h, which they need.
#include <devguid.h>
#include <setupapi.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "serial/ComDevice.h"
#include "serial/ComPort.h"
#include "serial/ComPortDeadline.h"

using comport::Clock;
using comport::DeadlineAfter;
using comport::MillisecondsUntil;

namespace {

constexpr DWORD kInputBufferBytes = 65536;
constexpr DWORD kOutputBufferBytes = 1024;
// Writes have a bound only so that a device that takes nothing cannot block a worker for
// ever: the stall time once, plus this much per byte (one byte at 9600 baud takes 1.04 ms).
constexpr DWORD kWriteMsPerByte = 2;
// The rates Configure accepts, the same series as on every other system.
constexpr int kBaudRates[] = {1200,  2400,   4800,   9600,   19200,  38400,
                              57600, 115200, 230400, 460800, 921600};
const wchar_t kPortsKey[] = L"HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM";
// Room the registry listing gives a value's name and data.
constexpr DWORD kValueNameChars = 512;
constexpr DWORD kValueDataBytes = 512;

bool IsStandardRate(int baudRate) {
  return std::find(std::begin(kBaudRates), std::end(kBaudRates), baudRate) !=
         std::end(kBaudRates);
}

DWORD ClampMs(long long ms) {
  return static_cast<DWORD>(std::min<long long>(std::max<long long>(ms, 0), MAXDWORD - 1));
}

// How long the next read call may wait: until totalMs have passed or the requested count
// has arrived; 0 returns at once with whatever is buffered.
bool SetReadTimeouts(HANDLE handle, DWORD totalMs) {
  COMMTIMEOUTS timeouts{};
  if (totalMs == 0) {
    timeouts.ReadIntervalTimeout = MAXDWORD;
  } else {
    timeouts.ReadTotalTimeoutConstant = totalMs;
  }
  timeouts.WriteTotalTimeoutMultiplier = kWriteMsPerByte;
  timeouts.WriteTotalTimeoutConstant = CComPort::kWriteStallTimeoutMs;
  return SetCommTimeouts(handle, &timeouts) != 0;
}

// How a vanished device (a pulled USB adapter) answers every call on its handle.
bool IsDeviceGone(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_BAD_COMMAND ||
         error == ERROR_DEVICE_NOT_CONNECTED;
}

// "HKEY_CURRENT_USER\\Software\\X" -> the root and "Software\\X".
bool SplitRegistryPath(const wxString& path, HKEY& root, wxString& subKey) {
  static const struct {
    const char* name;
    HKEY key;
  } kRoots[] = {{"HKEY_LOCAL_MACHINE\\", HKEY_LOCAL_MACHINE},
                {"HKEY_CURRENT_USER\\", HKEY_CURRENT_USER}};
  for (const auto& candidate : kRoots) {
    if (path.StartsWith(candidate.name, &subKey)) {
      root = candidate.key;
      return true;
    }
  }
  return false;
}

// The "(COM5)" the device installer appends to a port's friendly name says nothing the
// port list does not show already.
wxString WithoutPortSuffix(wxString name, const wxString& port) {
  const wxString suffix = " (" + port + ")";
  if (name.Upper().EndsWith(suffix.Upper())) name.RemoveLast(suffix.length());
  return name.Trim();
}

// A communications device opened without sharing, which is the whole claim.
class CWinDevice : public CComDevice {
 public:
  ~CWinDevice() override { Close(); }

  bool Open(const wxString& portName, int baudRate, PortOpenStatus& status) override;
  void Close() override;
  // Windows' exclusive open is the only claim, and it ends with the process.
  void ReleaseClaims() override {}
  bool IsOpen() const override { return m_handle != INVALID_HANDLE_VALUE; }
  bool Gone() const override { return m_gone; }
  bool SetLine(int baudRate) override;
  bool SetBaudRate(int baudRate) override;
  size_t ReadSome(uint8_t* bytes, size_t length, Clock::time_point deadline) override;
  bool Write(const uint8_t* bytes, size_t length, int stallMs) override;
  bool Purge() override {
    return PurgeComm(m_handle, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT) !=
           0;
  }
  bool SetBreak(bool on) override {
    return (on ? SetCommBreak(m_handle) : ClearCommBreak(m_handle)) != 0;
  }

 private:
  HANDLE m_handle = INVALID_HANDLE_VALUE;
  bool m_gone = false;
};

bool FailOpen(PortOpenStatus& status, PortOpenError error, DWORD systemError) {
  status.error = error;
  status.systemError = static_cast<int>(systemError);
  return false;
}

bool CWinDevice::Open(const wxString& portName, int baudRate, PortOpenStatus& status) {
  m_gone = false;
  // The device namespace takes every port, COM10 and above included.
  const wxString path = portName.StartsWith("\\\\.\\") ? portName : "\\\\.\\" + portName;
  const HANDLE handle = CreateFileW(path.wc_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    switch (error) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
      case ERROR_INVALID_NAME:
      case ERROR_BAD_NETPATH:
        return FailOpen(status, PortOpenError::kMissing, error);
      // Without sharing, a port that another program has open is refused as access denied.
      case ERROR_ACCESS_DENIED:
      case ERROR_SHARING_VIOLATION:
        return FailOpen(status, PortOpenError::kBusy, error);
      default:
        return FailOpen(status, PortOpenError::kOther, error);
    }
  }
  DCB current{};
  current.DCBlength = sizeof current;
  if (GetFileType(handle) != FILE_TYPE_CHAR || !GetCommState(handle, &current)) {
    CloseHandle(handle);
    return FailOpen(status, PortOpenError::kNotSerial, 0);
  }
  m_handle = handle;
  if (!SetLine(baudRate)) {
    const DWORD error = GetLastError();
    Close();
    return FailOpen(status, PortOpenError::kOther, error != 0 ? error : ERROR_INVALID_PARAMETER);
  }
  return true;
}

void CWinDevice::Close() {
  if (!IsOpen()) return;
  CloseHandle(m_handle);
  m_handle = INVALID_HANDLE_VALUE;
}

bool CWinDevice::SetLine(int baudRate) {
  if (!IsStandardRate(baudRate)) return false;
  if (!SetupComm(m_handle, kInputBufferBytes, kOutputBufferBytes)) return false;
  // Built from zero, not from the current setting: nothing another program left behind
  // (flow control, replacement characters) survives.
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  dcb.BaudRate = static_cast<DWORD>(baudRate);
  dcb.fBinary = TRUE;
  dcb.fParity = FALSE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fTXContinueOnXoff = TRUE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;  // null bytes are data
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  dcb.fAbortOnError = FALSE;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  return SetCommState(m_handle, &dcb) && SetReadTimeouts(m_handle, CComPort::kDefaultReadTimeoutMs);
}

bool CWinDevice::SetBaudRate(int baudRate) {
  if (!IsStandardRate(baudRate)) return false;
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(m_handle, &dcb)) return false;
  dcb.BaudRate = static_cast<DWORD>(baudRate);
  return SetCommState(m_handle, &dcb) != 0;
}

bool CWinDevice::Write(const uint8_t* bytes, size_t length, int) {
  // The stall bound is the write time-out of the COMMTIMEOUTS every read sets.
  size_t sent = 0;
  while (sent < length) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(length - sent, MAXDWORD));
    DWORD written = 0;
    if (!WriteFile(m_handle, bytes + sent, chunk, &written, nullptr)) {
      if (IsDeviceGone(GetLastError())) m_gone = true;
      return false;
    }
    // A write that timed out with nothing taken: the device has stalled.
    if (written == 0) return false;
    sent += written;
  }
  return true;
}

size_t CWinDevice::ReadSome(uint8_t* bytes, size_t length, Clock::time_point deadline) {
  if (m_gone) return 0;
  const DWORD room = static_cast<DWORD>(std::min<size_t>(length, MAXDWORD));
  for (;;) {
    // One byte with what is left of the time, which returns as soon as it arrives, then
    // whatever else is buffered without waiting. (The "any byte ends the wait" setting of
    // the time-outs is not honoured everywhere: it can hold a read for its full time.)
    const DWORD leftMs = ClampMs(MillisecondsUntil(deadline));
    DWORD first = 0;
    DWORD more = 0;
    const bool ok = SetReadTimeouts(m_handle, leftMs) &&
                    ReadFile(m_handle, bytes, leftMs == 0 ? room : 1, &first, nullptr) &&
                    (leftMs == 0 || first == 0 || room == 1 ||
                     (SetReadTimeouts(m_handle, 0) &&
                      ReadFile(m_handle, bytes + 1, room - 1, &more, nullptr)));
    if (!ok) {
      if (IsDeviceGone(GetLastError())) {
        m_gone = true;
        return 0;
      }
      // Any other failure may pass: sleeping out the caller's time keeps a polling caller
      // at its own pace instead of spinning on calls that fail at once.
      std::this_thread::sleep_until(deadline);
      return 0;
    }
    if (first + more > 0) return first + more;
    if (leftMs == 0 || Clock::now() >= deadline) return 0;
  }
}

}  // namespace

std::unique_ptr<CComDevice> MakeSystemDevice() { return std::make_unique<CWinDevice>(); }

// A USB adapter plugged back in gets its COM port name again: Reopen's old name is the place.
wxString FindAdapter(const AdapterIdentity&) { return wxString(); }

AdapterIdentity IdentifyPort(const wxString&) { return AdapterIdentity(); }

void EnumeratePorts(wxArrayString& ports) { EnumeratePortsIn(kPortsKey, ports); }

void EnumeratePortsIn(const wxString& where, wxArrayString& ports) {
  HKEY root;
  wxString subKey;
  if (!SplitRegistryPath(where, root, subKey)) return;
  HKEY key;
  if (RegOpenKeyExW(root, subKey.wc_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return;
  for (DWORD index = 0;; ++index) {
    wchar_t name[kValueNameChars];
    DWORD nameChars = kValueNameChars;
    // One more character than the data room, so a value that fills it still ends.
    wchar_t data[kValueDataBytes / sizeof(wchar_t) + 1] = {};
    DWORD dataBytes = kValueDataBytes;
    DWORD type = 0;
    if (RegEnumValueW(key, index, name, &nameChars, nullptr, &type,
                      reinterpret_cast<BYTE*>(data), &dataBytes) != ERROR_SUCCESS) {
      break;
    }
    if (type == REG_SZ) ports.Add(wxString(data, wcsnlen(data, dataBytes / sizeof(wchar_t))));
  }
  RegCloseKey(key);
}

wxString DescribePort(const wxString& portPath) {
  const HDEVINFO devices = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr,
                                                DIGCF_PRESENT);
  if (devices == INVALID_HANDLE_VALUE) return wxString();
  wxString description;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD index = 0; description.empty() && SetupDiEnumDeviceInfo(devices, index, &device);
       ++index) {
    const HKEY key =
        SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) continue;
    wchar_t port[kValueDataBytes / sizeof(wchar_t) + 1] = {};
    DWORD portBytes = kValueDataBytes;
    DWORD type = 0;
    const bool named = RegQueryValueExW(key, L"PortName", nullptr, &type,
                                        reinterpret_cast<BYTE*>(port), &portBytes) ==
                           ERROR_SUCCESS &&
                       type == REG_SZ;
    RegCloseKey(key);
    if (!named || portPath.CmpNoCase(port) != 0) continue;
    wchar_t friendly[kValueDataBytes / sizeof(wchar_t) + 1] = {};
    if (SetupDiGetDeviceRegistryPropertyW(devices, &device, SPDRP_FRIENDLYNAME, nullptr,
                                          reinterpret_cast<BYTE*>(friendly), kValueDataBytes,
                                          nullptr)) {
      description = WithoutPortSuffix(friendly, portPath);
    }
  }
  SetupDiDestroyDeviceInfoList(devices);
  return description;
}
