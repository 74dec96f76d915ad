// Which USB serial adapter a port is, so that the same adapter is found again after it was
// pulled and plugged back in under another name (ttyUSB0 coming back as ttyUSB1).
#pragma once

#include <wx/string.h>

#include <string>

struct AdapterIdentity {
  wxString vendorId;      // idVendor, "0403"
  wxString productId;     // idProduct, "6001"
  wxString serial;        // the USB serial number; empty when the adapter has none
  wxString manufacturer;  // for descriptions only
  wxString product;       // for descriptions only
  // The name of the link in <dev>/serial/by-id that points at the port, empty when none.
  wxString byIdLink;

  // Whether the adapter can be told from any other of its kind: by its serial number or
  // its by-id link (which the system names after the serial number). Two adapters of one
  // model without serial numbers cannot be told apart, so such a port is only ever
  // reopened under its own name.
  bool IsKnown() const { return !byIdLink.empty() || !serial.empty(); }
  // The same adapter: the same by-id link, or the same vendor, product and serial number.
  bool SameAdapter(const AdapterIdentity& other) const {
    if (!byIdLink.empty() && byIdLink == other.byIdLink) return true;
    return !serial.empty() && serial == other.serial && vendorId == other.vendorId &&
           productId == other.productId;
  }
};

// The port name under which the adapter is connected now; empty when it is not (or when
// nothing tells it from another). Windows keeps a COM port's name for an adapter, so there
// it is always empty.
wxString FindAdapter(const AdapterIdentity& identity);
// The identity of the adapter at portName now, read without opening it; empty when nothing
// is there or nothing tells (always on Windows).
AdapterIdentity IdentifyPort(const wxString& portName);

#ifndef _WIN32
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
#endif
