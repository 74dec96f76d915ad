// The Linux side of finding a USB serial adapter: where the device nodes and the tty class
// folder are, the sysfs reads behind an adapter's identity, and the seam through which the
// tests put a fake /dev and tty class folder in their place.
#pragma once

#include <wx/string.h>

#include <string>

#include "serial/AdapterIdentity.h"

// Where the device nodes and the tty class folder are: /dev and /sys/class/tty.
wxString DeviceDir();
// A port name as a path: a bare name ("ttyUSB0") is in DeviceDir.
wxString PortPath(const wxString& portName);
wxString TtyClassDir();
// Tests only: a fake /dev and tty class folder; empty texts restore the system's. Not
// thread-safe: set before any port is opened.
void SetDeviceFoldersForTesting(const wxString& deviceDir, const wxString& ttyClassDir);

// The first line of a sysfs attribute, empty when there is none.
wxString ReadSysText(const std::string& path);
// The USB device behind the tty ttyName ("ttyUSB0") of ttyClassDir, found a few levels up
// from the tty's device folder; an empty identity for a tty that is not on USB.
AdapterIdentity ReadUsbIdentityIn(const wxString& ttyClassDir, const wxString& ttyName);
// The identity of an open port: portPath as it was opened, realDevice the node it resolves
// to. The tty is the port's own name when the tty class lists it, else the real node's.
AdapterIdentity IdentifyAdapter(const wxString& portPath, const std::string& realDevice);
