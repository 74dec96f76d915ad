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

bool IsDigit(wxUniChar c) { return c >= '0' && c <= '9'; }

// The digits of the run that starts at pos, without its leading zeros; pos moves past it.
wxString NumberAt(const wxString& name, size_t& pos) {
  while (pos < name.size() && name[pos] == '0') ++pos;
  const size_t start = pos;
  while (pos < name.size() && IsDigit(name[pos])) ++pos;
  return name.substr(start, pos - start);
}

}  // namespace

bool PortNameLess(const wxString& a, const wxString& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      const wxString x = NumberAt(a, i);
      const wxString y = NumberAt(b, j);
      // Without leading zeros the longer number is the larger; of equal length, the text says.
      if (x.size() != y.size()) return x.size() < y.size();
      if (x != y) return x < y;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  if (i < a.size() || j < b.size()) return j < b.size();
  return a < b;
}

wxArrayString ListCandidatePorts() {
  wxArrayString ports;
  if (TestLister()) {
    TestLister()(ports);
  } else {
    EnumeratePorts(ports);
  }
  std::sort(ports.begin(), ports.end(), PortNameLess);
  return ports;
}

wxString PortLabel(const wxString& path) {
  const wxString description = DescribePort(path);
  return description.empty() ? path : path + " - " + description;
}

void SetPortListerForTesting(PortLister lister) { TestLister() = std::move(lister); }
