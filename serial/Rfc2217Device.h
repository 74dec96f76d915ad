// A serial port on another machine, served by RFC 2217 (the telnet COM port control option)
// by ser2net or a device server: "rfc2217://host:port" or "rfc2217://[IPv6 address]:port".
//
// What the server can make the loader do is kept to the port's data and the protocol's
// replies: its data bytes reach the port's reads (IAC IAC as one 0xFF), its replies only
// confirm the commands sent, its option requests are agreed to only for COM-PORT-OPTION,
// BINARY and SUPPRESS-GO-AHEAD and refused otherwise, and anything else it sends
// (notifications, other subnegotiations, longer than kMaxSubnegotiationBytes) is dropped.
// Nothing it sends opens another connection, names another host or is stored.
#pragma once

#include <wx/string.h>

#include <memory>

#include "serial/ComDevice.h"

// "rfc2217://" in any case: the port is on the network, whatever follows.
bool IsNetworkPortName(const wxString& portName);

// The host (IPv6 without its brackets) and the TCP port of a network port name; false when
// the name is not "rfc2217://host:port" with a port number of 1 to 65535.
struct NetworkPortAddress {
  wxString host;
  wxString port;
  // "host:port", "[v6]:port": how the messages name the server.
  wxString Server() const;
};
bool ParseNetworkPortName(const wxString& portName, NetworkPortAddress& address);

std::unique_ptr<CComDevice> MakeRfc2217Device();
