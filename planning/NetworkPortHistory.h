// The network ports the user typed in the port step, the latest first: offered again there,
// and probed by Auto Detect after the local ports. Kept in the toolkit's configuration store
// (on Linux a file in ~/.q82a-q86-loader, on Windows the user's part of the registry),
// shared by both programs.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

// How many are kept.
constexpr size_t kRememberedNetworkPorts = 5;

wxArrayString RememberedNetworkPorts();
// Puts port first; an older entry of the same port goes, and so does the oldest beyond the
// count kept.
void RememberNetworkPort(const wxString& port);

// Tests only: a configuration file of their own; empty restores the user's store.
void SetNetworkPortStoreForTesting(const wxString& file);
