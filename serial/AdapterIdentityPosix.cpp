// A USB serial adapter's identity from sysfs and /dev/serial/by-id, and finding the adapter
// again by it (Linux; the Windows backend keeps its COM port name).
#include "serial/AdapterIdentityPosix.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/arrstr.h>
#include <wx/filename.h>

#include <cstdlib>
#include <fstream>

#include "serial/ComPort.h"

namespace {

const char* const kSystemDeviceDir = "/dev";
const char* const kSystemTtyClassDir = "/sys/class/tty";
const char* const kByIdDir = "/serial/by-id";
// The tty, its USB interface and the USB device: the device is found within these levels.
constexpr int kUsbSearchDepth = 4;
// Links followed from a port's name to its node (by-id link, then the node itself).
constexpr int kMaxLinkHops = 8;

wxString& TestDeviceDir() {
  static wxString dir;
  return dir;
}

wxString& TestTtyClassDir() {
  static wxString dir;
  return dir;
}

std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return std::string();
  std::string resolved = real;
  free(real);
  return resolved;
}

bool Exists(const wxString& path) {
  struct stat st;
  return stat(path.fn_str(), &st) == 0;
}

// A link's own target, made absolute: for a by-id link the node under the device folder as
// the system names it ("/dev/ttyUSB1"), not the node that a chain of links ends at. Empty
// for a path that is no link.
wxString LinkTarget(const wxString& link) {
  char target[PATH_MAX];
  const ssize_t n = readlink(link.fn_str(), target, sizeof target - 1);
  if (n <= 0) return wxString();
  target[n] = '\0';
  wxFileName name(wxString::FromUTF8(target));
  name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE, wxFileName(link).GetPath());
  return name.GetFullPath();
}

}  // namespace

wxString ReadSysText(const std::string& path) {
  std::ifstream file(path);
  std::string text;
  std::getline(file, text);
  return wxString::FromUTF8(text.c_str()).Trim();
}

wxString DeviceDir() {
  return TestDeviceDir().empty() ? wxString(kSystemDeviceDir) : TestDeviceDir();
}

wxString TtyClassDir() {
  return TestTtyClassDir().empty() ? wxString(kSystemTtyClassDir) : TestTtyClassDir();
}

void SetDeviceFoldersForTesting(const wxString& deviceDir, const wxString& ttyClassDir) {
  TestDeviceDir() = deviceDir;
  TestTtyClassDir() = ttyClassDir;
}

AdapterIdentity ReadUsbIdentityIn(const wxString& ttyClassDir, const wxString& ttyName) {
  AdapterIdentity identity;
  if (ttyName.empty() || ttyName.Contains("/")) return identity;
  std::string device = RealPath(std::string((ttyClassDir + "/" + ttyName + "/device").fn_str()));
  // The USB device a few levels above the tty is the one with a vendor id.
  for (int level = 0; level < kUsbSearchDepth && device.size() > 1; ++level) {
    if (access((device + "/idVendor").c_str(), F_OK) == 0) {
      identity.vendorId = ReadSysText(device + "/idVendor");
      identity.productId = ReadSysText(device + "/idProduct");
      identity.serial = ReadSysText(device + "/serial");
      identity.manufacturer = ReadSysText(device + "/manufacturer");
      identity.product = ReadSysText(device + "/product");
      return identity;
    }
    device.erase(device.rfind('/'));
  }
  return identity;
}

AdapterIdentity IdentifyAdapter(const wxString& portPath, const std::string& realDevice) {
  const wxString deviceDir = DeviceDir();
  // A link such as a by-id one leads to the node the tty class names; only when none on the
  // way is one does the real node's name count.
  const auto ttyOf = [&](const wxString& node, wxString& name) {
    return node.StartsWith(deviceDir + "/", &name) && !name.Contains("/") &&
           Exists(TtyClassDir() + "/" + name);
  };
  wxString ttyName;
  bool found = false;
  wxString node = portPath;
  for (int hop = 0; hop <= kMaxLinkHops && !found && !node.empty(); ++hop) {
    found = ttyOf(node, ttyName);
    if (!found) node = LinkTarget(node);
  }
  if (!found) ttyName = wxFileName(wxString::FromUTF8(realDevice.c_str())).GetFullName();
  AdapterIdentity identity = ReadUsbIdentityIn(TtyClassDir(), ttyName);
  const wxString byIdDir = deviceDir + kByIdDir;
  if (DIR* dir = opendir(byIdDir.fn_str())) {
    while (const dirent* entry = readdir(dir)) {
      const wxString link = wxString::FromUTF8(entry->d_name);
      if (link.StartsWith(".")) continue;
      if (RealPath(std::string((byIdDir + "/" + link).fn_str())) == realDevice) {
        identity.byIdLink = link;
        break;
      }
    }
    closedir(dir);
  }
  return identity;
}

wxString PortPath(const wxString& portName) {
  return portName.StartsWith("/") ? portName : DeviceDir() + "/" + portName;
}

AdapterIdentity IdentifyPort(const wxString& portName) {
  const wxString path = PortPath(portName);
  const std::string device = RealPath(std::string(path.fn_str()));
  return device.empty() ? AdapterIdentity() : IdentifyAdapter(path, device);
}

wxString FindAdapter(const AdapterIdentity& identity) {
  if (!identity.byIdLink.empty()) {
    const wxString node = LinkTarget(DeviceDir() + kByIdDir + "/" + identity.byIdLink);
    if (!node.empty() && Exists(node)) return node;
  }
  if (identity.serial.empty()) return wxString();
  wxArrayString ports;
  EnumeratePortsIn(TtyClassDir(), ports);
  const wxString prefix = DeviceDir() + "/";
  for (const wxString& port : ports) {
    wxString ttyName;
    if (!port.StartsWith(prefix, &ttyName)) continue;
    if (ReadUsbIdentityIn(TtyClassDir(), ttyName).SameAdapter(identity) && Exists(port)) {
      return port;
    }
  }
  return wxString();
}
