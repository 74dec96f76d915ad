// USB serial adapters as the system shows them, made up in a folder of the test's own: device
// nodes in <folder>/dev (links to pseudo-terminals), the tty class and the USB device behind
// each tty in <folder>/sys, and optionally a /dev/serial/by-id link. While alive, the port
// layer looks there instead of /dev and /sys/class/tty.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <wx/filename.h>

#include <fstream>
#include <string>

#include "serial/AdapterIdentityPosix.h"

namespace testsupport {

struct FakeUsbDevice {
  std::string vendorId = "0403";
  std::string productId = "6001";
  std::string serial = "A50285BI";
  std::string busPath = "1-1";  // the device's folder under devices/usb1
};

class FakeAdapters {
 public:
  FakeAdapters() {
    std::string pattern = testing::TempDir() + "adaptersXXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return;
    m_root = pattern;
    m_ok = MakeDir("dev/serial/by-id") && MakeDir("sys/class/tty");
    SetDeviceFoldersForTesting(Dev(), m_root + "/sys/class/tty");
  }
  ~FakeAdapters() {
    SetDeviceFoldersForTesting(wxString(), wxString());
    if (!m_root.empty()) wxFileName::Rmdir(m_root, wxPATH_RMDIR_RECURSIVE);
  }
  FakeAdapters(const FakeAdapters&) = delete;
  FakeAdapters& operator=(const FakeAdapters&) = delete;

  bool IsOk() const { return m_ok; }
  std::string Dev() const { return m_root + "/dev"; }
  // The port name of node ttyName ("<folder>/dev/ttyUSB0").
  std::string Port(const std::string& ttyName) const { return Dev() + "/" + ttyName; }

  // The adapter usb shows up as ttyName on the line at ptyPath: its node, and its tty in
  // sysfs below the USB device (unless withSysfs is false). A node of that name is replaced,
  // as when the kernel hands the name out again.
  void Plug(const std::string& ttyName, const std::string& ptyPath, const FakeUsbDevice& usb,
            bool withSysfs = true) {
    Link(ptyPath, Port(ttyName));
    if (!withSysfs) return;
    const std::string device = "sys/devices/usb1/" + usb.busPath;
    const std::string tty = device + "/" + usb.busPath + ":1.0/" + ttyName;
    m_ok = m_ok && MakeDir(tty) && MakeDir("sys/class/tty/" + ttyName);
    Write(device + "/idVendor", usb.vendorId);
    Write(device + "/idProduct", usb.productId);
    Write(device + "/serial", usb.serial);
    Write(device + "/manufacturer", "FTDI");
    Write(device + "/product", "FT232R USB UART");
    Link(m_root + "/" + tty, m_root + "/sys/class/tty/" + ttyName + "/device");
  }
  // The by-id link the system names after the adapter, pointing at ttyName's node.
  void LinkById(const std::string& linkName, const std::string& ttyName) {
    Link("../../" + ttyName, Dev() + "/serial/by-id/" + linkName);
  }
  // The adapter behind ttyName is pulled: its node and its tty are gone.
  void Pull(const std::string& ttyName) {
    unlink(Port(ttyName).c_str());
    wxFileName::Rmdir(m_root + "/sys/class/tty/" + ttyName, wxPATH_RMDIR_RECURSIVE);
  }

 private:
  bool MakeDir(const std::string& path) {
    return wxFileName::Mkdir(m_root + "/" + path, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  }
  void Write(const std::string& path, const std::string& text) {
    std::ofstream(m_root + "/" + path) << text << "\n";
  }
  void Link(const std::string& target, const std::string& path) {
    unlink(path.c_str());
    m_ok = m_ok && symlink(target.c_str(), path.c_str()) == 0;
  }

  std::string m_root;
  bool m_ok = false;
};

}  // namespace testsupport
