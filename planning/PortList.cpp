// Candidate ports of the port step and of detection.
#include "planning/PortList.h"

#include <algorithm>
#include <utility>

#include "serial/ComPort.h"

namespace {

PortLister& TestLister() {
  static PortLister lister;
  return lister;
}

}  // namespace

wxArrayString ListCandidatePorts() {
  wxArrayString ports;
  if (TestLister()) {
    TestLister()(ports);
  } else {
    EnumeratePorts(ports);
  }
  std::sort(ports.begin(), ports.end(),
            [](const wxString& a, const wxString& b) { return a.Cmp(b) < 0; });
  return ports;
}

wxString PortLabel(const wxString& path) {
  const wxString description = DescribePort(path);
  return description.empty() ? path : path + " - " + description;
}

void SetPortListerForTesting(PortLister lister) { TestLister() = std::move(lister); }
