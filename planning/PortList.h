// The serial ports that the port step offers and that detection probes: the system's ports
// in the order people count them, with a seam through which tests offer pseudo-terminals
// instead.
#pragma once

#include <wx/arrstr.h>

#include <functional>

// Appends port names to the list given, in any order.
using PortLister = std::function<void(wxArrayString& ports)>;

// The system's serial ports (EnumeratePorts) in PortNameLess order. Every list of ports the
// user sees or detection walks is this one.
wxArrayString ListCandidatePorts();

// Natural order of port names: runs of digits compare by their value, everything else
// character by character, so "COM2" comes before "COM10" and "ttyUSB2" before "ttyUSB10".
// Names that differ only in leading zeros fall back to plain text order.
bool PortNameLess(const wxString& a, const wxString& b);

// How the port step shows a port: "/dev/ttyUSB0 - FTDI FT232R USB UART (A50285BI)", or
// the path alone when the system says nothing about it.
wxString PortLabel(const wxString& path);

// Tests only: the system never lists a pseudo-terminal, so a test that offers simulated
// units hands their paths in here. An empty lister restores the system's listing. Set it
// before a port step or a detection runs; it is read without a lock.
void SetPortListerForTesting(PortLister lister);
