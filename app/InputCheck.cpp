// The console loader's checks of its port and module list before the unit is contacted.
#include "app/InputCheck.h"

#include <sys/stat.h>
#include <wx/log.h>

#include <vector>

#include "app/ConsoleRun.h"
#include "app/ConsoleWording.h"
#include "planning/PortList.h"
#include "planning/PortProblem.h"
#include "planning/UpgradeSetup.h"
#include "serial/AdapterIdentityPosix.h"
#include "serial/ComPort.h"

namespace {

// Nothing is sent, so any rate will do; the unit's detection opens the port again.
constexpr int kCheckBaud = 9600;

// What a path is, for a line saying it is not a serial device; empty when nothing is there.
wxString KindOf(const wxString& path) {
  struct stat st;
  if (stat(path.fn_str(), &st) != 0) return wxEmptyString;
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISREG(st.st_mode)) return "a file";
  return "a device";
}

// The line for a name that is no serial device.
wxString NotSerialLine(const wxString& portName, const PortOpenStatus& status) {
  const wxString path = PortPath(portName);
  wxString line = "-com " + portName + ": ";
  if (status.error == PortOpenError::kNotSerial) {
    const wxString kind = KindOf(path);
    line << (kind.empty() ? wxString() : path + " is " + kind + ", ") << status.Describe();
  } else {
    line << path << " does not exist";
    // A bare name is looked up under /dev, not in the current folder; a user who meant the
    // file of that name is told what it is there.
    const wxString local = KindOf(portName);
    if (!portName.Contains("/") && !local.empty()) {
      line << ", and ./" << portName << " is " << local
           << (local == "a device" ? ": give its whole path" : ", not a serial device");
    } else {
      line << " (loader-cli -list-ports lists the serial ports)";
    }
  }
  return line + ".";
}

}  // namespace

int CheckForcedPort(const wxString& portName, wxString& problem) {
  CComPort port;
  if (port.Open(portName, kCheckBaud)) return kExitOk;
  const PortOpenStatus& status = port.GetOpenStatus();
  wxLogMessage("error opening %s: %s", portName, status.Describe());
  if (status.error == PortOpenError::kMissing || status.error == PortOpenError::kNotSerial) {
    problem = NotSerialLine(portName, status);
    return kExitBadInput;
  }
  // The port is there but cannot be had now, or a network port's address cannot be one: its
  // reason and what to do, as the wizard says.
  problem = ConsoleAdvice(
                DescribePortFailures({{portName, status}}, ListCandidatePorts(), CurrentUserName()))
                .Trim();
  return status.error == PortOpenError::kBadAddress ? kExitBadInput : kExitNoUnit;
}

wxString ModuleListProblem(const CUpgradeSetup& setup, const ConsoleOptions& options) {
  if (options.loadGiven && setup.m_fromFile) {
    return "-load cannot be combined with the file options: a file names its module.";
  }
  // The module would be told to skip every section, and the load would count as done.
  if (setup.m_fromFile && setup.m_load[COMPONENT_VIDEO1] &&
      setup.m_selected.m_choice[CHOICE_VIDEO] == VIDEO_ZP61) {
    bool anyImage = false;
    for (int index = 0; index < CUpgradeDataZP61::kImageCount; ++index) {
      anyImage = anyImage || setup.m_zp61.GetImageSize(index) > 0;
    }
    if (!anyImage) return "-zp61 names no file to load: each one is \"NULL\" or none is given.";
  }
  return wxEmptyString;
}
