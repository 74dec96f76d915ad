// Why a serial port could not be opened, on any system, and its wording for the log.
#pragma once

#include <sys/types.h>
#include <wx/string.h>

// Why CComPort::Open failed.
enum class PortOpenError {
  kNone,
  kMissing,     // no such device (adapter unplugged, name mistyped)
  kPermission,  // the device exists but this user may not open it
  kBusy,        // another program holds the device
  kNotSerial,   // the path is a file, a folder or another kind of device
  kOther,       // anything else; systemError says what
  // A network port (server names it):
  kBadAddress,    // the name is not rfc2217://host:port
  kHostUnknown,   // the host name was not resolved
  kRefused,       // the host refused the connection: nothing serves that port
  kNoAnswer,      // the host did not answer in time, or there is no route to it
  kNotRfc2217,    // something answered, but not the COM port control of RFC 2217
};

struct PortOpenStatus {
  PortOpenError error = PortOpenError::kNone;
  int systemError = 0;   // errno (Windows: GetLastError) of the failing call, 0 when none
  pid_t holderPid = 0;   // kBusy: the process holding the device, 0 when not known
  wxString holderName;   // its command name, empty when not known
  wxString deviceGroup;  // kPermission: the group that owns the device, empty when not known
  // A network port: the server as "host:port" (kBusy there: another client is connected);
  // empty for a local port.
  wxString server;
  // Why the device is used without a lock file of ours, for the log; set whatever the
  // result (the open may still succeed, or fail for its own reason), empty when there is one.
  // Windows has no lock files: always empty there.
  wxString lockNote;

  // Lower-case reason for the log: "permission denied", "held by minicom (pid 1234)" ...
  wxString Describe() const;
};
