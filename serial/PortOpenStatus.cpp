// The wording of open failures.
#include "serial/PortOpenStatus.h"

#include <wx/log.h>

// Each error maps to a fixed lower-case phrase, with the holder or server added where known;
// kOther alone falls out of the switch to the system's text for systemError.
wxString PortOpenStatus::Describe() const {
  switch (error) {
    case PortOpenError::kNone:
      return wxString();
    case PortOpenError::kMissing:
      return "no such device";
    case PortOpenError::kPermission:
      return "permission denied";
    case PortOpenError::kBusy:
      // The most specific wording wins: a pid with a name gives "in use by minicom (pid 1234)", a
      // pid alone gives "in use by process 1234", then the network server, then a generic phrase.
      if (holderPid > 0 && !holderName.empty()) {
        return wxString::Format("in use by %s (pid %d)", holderName, int(holderPid));
      }
      if (holderPid > 0) return wxString::Format("in use by process %d", int(holderPid));
      if (!server.empty()) return "in use by another client of " + server;
      return "in use by another program";
    case PortOpenError::kNotSerial:
      return "not a serial device";
    case PortOpenError::kBadAddress:
      return "not a network port address (rfc2217://host:port)";
    case PortOpenError::kHostUnknown:
      return "host name not resolved: " + server;
    case PortOpenError::kRefused:
      return "connection refused by " + server;
    case PortOpenError::kNoAnswer:
      return "no answer from " + server;
    case PortOpenError::kNotRfc2217:
      return "no RFC 2217 server at " + server;
    // Trimmed and lower-cased below, so that the system's message reads like the phrases above.
    case PortOpenError::kOther:
      break;
  }
  // The system's own text: strerror() here, the system message table on Windows.
  return wxString(wxSysErrorMsgStr(static_cast<unsigned long>(systemError))).Trim().Lower();
}
