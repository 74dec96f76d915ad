// The loader's version texts.
#include "run/LoaderVersion.h"

#include <wx/utils.h>
#include <wx/version.h>
#ifndef __WINDOWS__
#include <sys/utsname.h>
#endif

#include <fstream>
#include <string>

#include "BuildId.h"

namespace {

// The distribution's own name ("Debian GNU/Linux 12 (bookworm)"), empty when unknown.
wxString DistributionName() {
  std::ifstream release("/etc/os-release");
  const std::string key = "PRETTY_NAME=";
  for (std::string line; std::getline(release, line);) {
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    return wxString::FromUTF8(value.c_str());
  }
  return wxString();
}

}  // namespace

wxString LoaderVersion() { return LOADER_VERSION; }

wxString LoaderBuildId() { return LOADER_BUILD_ID; }

wxString PlatformDescription() {
#ifdef __WINDOWS__
  // Windows answers this from its version call at once.
  wxString text = wxGetOsDescription();
#else
  // Read directly: the toolkit's own description starts other programs and takes seconds.
  wxString text;
  utsname system;
  if (uname(&system) == 0) {
    text << system.sysname << " " << system.release << " " << system.machine;
  }
#endif
  const wxString distribution = DistributionName();
  if (!distribution.empty()) text << " (" << distribution << ")";
  return text + ", " + wxVERSION_STRING;
}
