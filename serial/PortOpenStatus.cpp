// The wording of open failures.
#include "serial/PortOpenStatus.h"

#include <wx/log.h>

wxString PortOpenStatus::Describe() const {
  switch (error) {
    case PortOpenError::kNone:
      return wxString();
    case PortOpenError::kMissing:
      return "no such device";
    case PortOpenError::kPermission:
      return "permission denied";
    case PortOpenError::kBusy:
      if (holderPid > 0 && !holderName.empty()) {
        return wxString::Format("in use by %s (pid %d)", holderName, int(holderPid));
      }
      if (holderPid > 0) return wxString::Format("in use by process %d", int(holderPid));
      return "in use by another program";
    case PortOpenError::kNotSerial:
      return "not a serial device";
    case PortOpenError::kOther:
      break;
  }
  // The system's own text: strerror() here, the system message table on Windows.
  return wxString(wxSysErrorMsgStr(static_cast<unsigned long>(systemError))).Trim().Lower();
}
