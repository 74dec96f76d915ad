// The serial ports that the port step offers and that detection probes: the system's ports
// in plain text order, with a seam through which tests offer pseudo-terminals instead.
#pragma once

#include <wx/arrstr.h>

#include <functional>

// Appends port names to the list given, in any order.
using PortLister = std::function<void(wxArrayString& ports)>;

// The system's serial ports (EnumeratePorts) sorted ascending by case-sensitive character
// comparison, so "COM10" comes before "COM2".
wxArrayString ListCandidatePorts();

// How the port step shows a port: "/dev/ttyUSB0 - FTDI FT232R USB UART (A50285BI)", or
// the path alone when the system says nothing about it.
wxString PortLabel(const wxString& path);

// Tests only: the system never lists a pseudo-terminal, so a test that offers simulated
// units hands their paths in here. An empty lister restores the system's listing. Set it
// before a port step or a detection runs; it is read without a lock.
void SetPortListerForTesting(PortLister lister);
