// Which USB serial adapter a port is, so that the same adapter is found again after it was
// pulled and plugged back in under another name (ttyUSB0 coming back as ttyUSB1).
#pragma once

#include <wx/string.h>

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
