// What the not-found step says above its usual advice when detection could not even talk
// to a port: which ports failed to open and why, and what the user can do about it.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <vector>

#include "serial/PortOpenStatus.h"

struct PortFailure {
  wxString port;
  PortOpenStatus status;
};

// One line per failed port ("Could not open /dev/ttyUSB0: permission denied."), then the
// fix for each kind of failure once: for permission the group to join, the command that
// adds userName to it and that a new login is needed; for a port in use the program that
// holds it; for a missing device the ports that do exist (existingPorts).
wxString DescribePortFailures(const std::vector<PortFailure>& failures,
                              const wxArrayString& existingPorts, const wxString& userName);

// The page text when there was no port at all to try.
wxString NoPortsText();

// The page text when the unit stopped answering during the read-out.
wxString LostContactText(const wxString& port);

// The login name of the user running the loader ("$USER" when unknown).
wxString CurrentUserName();
