// The remembered network ports in the configuration store.
#include "planning/NetworkPortHistory.h"

#include <wx/config.h>
#include <wx/fileconf.h>

#include <memory>

namespace {

const wxChar* const kAppName = wxT("q82a-q86-loader");
const wxChar* const kGroup = wxT("/NetworkPorts/");

// A function-local static holds the test file's path; while it is empty, the user's own store is
// used.
wxString& TestStore() {
  static wxString file;
  return file;
}

// Each call opens a fresh store object, which is destroyed when the caller is done with it.
std::unique_ptr<wxConfigBase> OpenStore() {
  if (!TestStore().empty()) {
    return std::make_unique<wxFileConfig>(wxString(), wxString(), TestStore(), wxString(),
                                          wxCONFIG_USE_LOCAL_FILE);
  }
  return std::make_unique<wxConfig>(kAppName, wxString(), wxString(), wxString(),
                                    wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_SUBDIR);
}

// Keys are numbered from 1, so index 0 maps to "/NetworkPorts/1".
wxString EntryKey(size_t index) { return wxString::Format("%s%zu", kGroup, index + 1); }

}  // namespace

wxArrayString RememberedNetworkPorts() {
  const std::unique_ptr<wxConfigBase> store = OpenStore();
  wxArrayString ports;
  for (size_t i = 0; i < kRememberedNetworkPorts; ++i) {
    const wxString port = store->Read(EntryKey(i), wxString());
    // Empty and repeated entries are skipped, so the list can hold fewer ports than are kept.
    if (!port.empty() && ports.Index(port) == wxNOT_FOUND) ports.Add(port);
  }
  return ports;
}

void RememberNetworkPort(const wxString& port) {
  // For example, if A, B and C are stored and B is remembered, the store becomes B, A, C.
  wxArrayString ports = RememberedNetworkPorts();
  const int old = ports.Index(port);
  if (old != wxNOT_FOUND) ports.RemoveAt(static_cast<size_t>(old));
  ports.Insert(port, 0);
  const std::unique_ptr<wxConfigBase> store = OpenStore();
  for (size_t i = 0; i < kRememberedNetworkPorts; ++i) {
    if (i < ports.size()) {
      store->Write(EntryKey(i), ports[i]);
    } else {
      // Slots beyond the list are deleted so that stale entries left there earlier do not come
      // back.
      store->DeleteEntry(EntryKey(i));
    }
  }
  // Writes the changes out before the store is destroyed.
  store->Flush();
}

void SetNetworkPortStoreForTesting(const wxString& file) { TestStore() = file; }
