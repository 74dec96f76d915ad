// The POSIX serial device below CComPort: a termios device with a non-blocking descriptor,
// every wait a ppoll() against the operation's deadline; the port list from the tty class in
// sysfs.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>
#include <wx/translation.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>

#include "serial/AdapterIdentityPosix.h"
#include "serial/ComDevice.h"
#include "serial/ComPort.h"
#include "serial/ComPortDeadline.h"
#include "serial/PortAccessPosix.h"

using comport::Clock;
using comport::DeadlineAfter;

namespace {

// Unix98 pty slaves (/dev/pts/N) use these majors; they have no modem-control lines.
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorLast = 143;

struct BaudEntry {
  int rate;
  speed_t speed;
};
constexpr BaudEntry kBaudRates[] = {
    {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
    {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
    {230400, B230400}, {460800, B460800}, {921600, B921600},
};

bool SpeedFor(int baudRate, speed_t& speed) {
  for (const BaudEntry& entry : kBaudRates) {
    if (entry.rate == baudRate) {
      speed = entry.speed;
      return true;
    }
  }
  return false;
}

timespec Remaining(Clock::time_point deadline) {
  const auto left = std::max(deadline - Clock::now(), Clock::duration::zero());
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
  timespec ts;
  ts.tv_sec = static_cast<time_t>(ns / 1000000000);
  ts.tv_nsec = static_cast<long>(ns % 1000000000);
  return ts;
}

// Waits for events on fd until the deadline. Returns the revents seen, 0 on time-out.
short WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd pfd{fd, events, 0};
    const timespec ts = Remaining(deadline);
    const int rc = ppoll(&pfd, 1, &ts, nullptr);
    if (rc > 0) return pfd.revents;
    if (rc == 0) return 0;
    if (errno != EINTR) return POLLERR;
  }
}

bool IsPseudoTerminal(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const unsigned devMajor = major(st.st_rdev);
  return devMajor >= kPtySlaveMajorFirst && devMajor <= kPtySlaveMajorLast;
}

// A pseudo-terminal has no modem-control lines to set; that is no reason to refuse it.
bool SetModemLine(int fd, unsigned long request, int line) {
  if (ioctl(fd, request, &line) == 0) return true;
  return (errno == ENOTTY || errno == EINVAL) && IsPseudoTerminal(fd);
}

// A port type of 0 (unknown) is the serial core's placeholder for a UART that was
// probed and not found; only real ones are offered.
bool HasRealUart(const std::string& sysDir) {
  struct stat st;
  if (stat((sysDir + "/device").c_str(), &st) != 0) return false;
  std::ifstream typeFile(sysDir + "/type");
  int type = 0;
  return static_cast<bool>(typeFile >> type) && type != 0;
}

bool StartsWith(const char* name, const char* prefix) {
  return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

// Device kinds that are always serial ports (ttyS only when a UART is behind it).
const char* const kPortPrefixes[] = {"ttyUSB", "ttyACM", "ttyAMA", "ttyXRUSB", "rfcomm"};

// A termios device with a non-blocking descriptor, claimed the ways other serial programs
// look for: a lock file, flock() and TIOCEXCL.
class CPosixDevice : public CComDevice {
 public:
  ~CPosixDevice() override { Close(); }

  bool Open(const wxString& portName, int baudRate, PortOpenStatus& status) override;
  void Close() override;
  void ReleaseClaims() override;
  bool IsOpen() const override { return m_fd >= 0; }
  bool Gone() const override { return m_gone; }
  AdapterIdentity Identity() const override { return m_identity; }
  bool SetLine(int baudRate) override;
  bool SetBaudRate(int baudRate) override;
  size_t ReadSome(uint8_t* bytes, size_t length, Clock::time_point deadline) override;
  bool Write(const uint8_t* bytes, size_t length, int stallMs) override;
  bool Purge() override { return tcflush(m_fd, TCIOFLUSH) == 0; }
  bool SetBreak(bool on) override { return ioctl(m_fd, on ? TIOCSBRK : TIOCCBRK) == 0; }

 private:
  int m_fd = -1;
  bool m_setExclusive = false;  // this object set TIOCEXCL
  bool m_gone = false;
  CPortLockFile m_lock;
  AdapterIdentity m_identity;
};

bool FailOpen(PortOpenStatus& status, PortOpenError error, int systemError) {
  status.error = error;
  status.systemError = systemError;
  return false;
}

bool CPosixDevice::Open(const wxString& portName, int baudRate, PortOpenStatus& status) {
  m_gone = false;
  m_identity = AdapterIdentity();
  const wxString path = PortPath(portName);
  // Lock files and /proc name the device itself, not a link to it.
  char* real = realpath(path.fn_str(), nullptr);
  if (real == nullptr) {
    const int error = errno;
    if (error == EACCES) return FailOpen(status, PortOpenError::kPermission, error);
    return FailOpen(
        status,
        error == ENOENT || error == ENOTDIR ? PortOpenError::kMissing : PortOpenError::kOther,
        error);
  }
  const std::string device = real;
  free(real);
  struct stat st;
  if (stat(device.c_str(), &st) == 0 && !S_ISCHR(st.st_mode)) {
    return FailOpen(status, PortOpenError::kNotSerial, 0);
  }

  if (!m_lock.Acquire(device, status)) return false;
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    m_lock.Release();
    switch (error) {
      case ENOENT:
      case ENXIO:
      case ENODEV:
        return FailOpen(status, PortOpenError::kMissing, error);
      case EACCES:
      case EPERM:
        status.deviceGroup = DeviceGroupName(device);
        return FailOpen(status, PortOpenError::kPermission, error);
      case EBUSY:
        status.holderPid = FindOtherHolder(device, status.holderName);
        return FailOpen(status, PortOpenError::kBusy, error);
      default:
        return FailOpen(status, PortOpenError::kOther, error);
    }
  }
  const auto refuse = [&](PortOpenError error, int systemError) {
    ::close(fd);
    m_lock.Release();
    return FailOpen(status, error, systemError);
  };
  if (!isatty(fd)) return refuse(PortOpenError::kNotSerial, ENOTTY);
  // The advisory lock is what other serial tools honour, root included. Root also gets
  // through another program's TIOCEXCL, so a flag already set means the port is taken.
  // Both come before our own TIOCEXCL: a port another program holds must be left as that
  // program set it.
  int exclusive = 0;
  const bool taken = flock(fd, LOCK_EX | LOCK_NB) != 0 ||
                     (ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0);
  // A terminal program opens the port without any lock; its descriptor is the last sign.
  const pid_t holder = FindOtherHolder(device, status.holderName);
  if (taken || holder > 0) {
    if (holder > 0) status.holderPid = holder;
    return refuse(PortOpenError::kBusy, EBUSY);
  }
  if (ioctl(fd, TIOCEXCL) != 0) return refuse(PortOpenError::kOther, errno);
  m_fd = fd;
  m_setExclusive = true;
  if (!SetLine(baudRate)) {
    const int error = errno;
    Close();
    return FailOpen(status, PortOpenError::kOther, error != 0 ? error : EINVAL);
  }
  m_identity = IdentifyAdapter(path, device);
  return true;
}

void CPosixDevice::Close() {
  if (m_fd < 0) return;
  // A pty slave keeps its exclusive flag while the master lives; clear it so the
  // device can be reopened, but only when it is ours to clear.
  if (m_setExclusive) ioctl(m_fd, TIOCNXCL);
  m_setExclusive = false;
  ::close(m_fd);
  m_fd = -1;
  m_lock.Release();
}

void CPosixDevice::ReleaseClaims() {
  if (m_fd < 0) return;
  if (m_setExclusive) ioctl(m_fd, TIOCNXCL);
  m_setExclusive = false;
  m_lock.Release();
}

bool CPosixDevice::SetLine(int baudRate) {
  speed_t speed;
  if (!SpeedFor(baudRate, speed)) return false;
  termios tio;
  std::memset(&tio, 0, sizeof tio);
  cfmakeraw(&tio);
  // A break from the far end is a line condition, not a data byte.
  tio.c_iflag |= IGNBRK;
  tio.c_cflag |= CLOCAL | CREAD;
  // Reads never block (the descriptor is non-blocking and waits are polls); one byte
  // minimum makes an empty queue report EAGAIN, so a read of 0 only means hang-up.
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  if (cfsetspeed(&tio, speed) != 0 || tcsetattr(m_fd, TCSANOW, &tio) != 0) return false;
  return SetModemLine(m_fd, TIOCMBIS, TIOCM_DTR) && SetModemLine(m_fd, TIOCMBIC, TIOCM_RTS);
}

bool CPosixDevice::SetBaudRate(int baudRate) {
  speed_t speed;
  termios tio;
  if (!SpeedFor(baudRate, speed) || tcgetattr(m_fd, &tio) != 0) return false;
  return cfsetspeed(&tio, speed) == 0 && tcsetattr(m_fd, TCSANOW, &tio) == 0;
}

bool CPosixDevice::Write(const uint8_t* bytes, size_t length, int stallMs) {
  size_t sent = 0;
  while (sent < length) {
    const ssize_t n = ::write(m_fd, bytes + sent, length - sent);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      m_gone = true;
      return false;
    }
    // The output queue is full: wait for room, but only as long as the device keeps
    // taking bytes at all.
    const short revents = WaitFor(m_fd, POLLOUT, DeadlineAfter(stallMs));
    if (revents & (POLLHUP | POLLERR | POLLNVAL)) m_gone = true;
    if (!(revents & POLLOUT) || (revents & (POLLHUP | POLLERR | POLLNVAL))) return false;
  }
  return true;
}

size_t CPosixDevice::ReadSome(uint8_t* bytes, size_t length, Clock::time_point deadline) {
  if (m_gone) return 0;
  bool hungUp = false;
  for (;;) {
    const ssize_t n = ::read(m_fd, bytes, length);
    if (n > 0) return static_cast<size_t>(n);
    if (n < 0 && errno == EINTR) continue;
    // End of file or EIO, or nothing left to drain after a hang-up: the device is gone.
    // A hung-up device wakes poll at once for ever, so it is never polled again.
    if (n == 0 || errno != EAGAIN || hungUp) {
      m_gone = true;
      return 0;
    }
    const short revents = WaitFor(m_fd, POLLIN, deadline);
    if (revents == 0) return 0;
    hungUp = (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  }
}

}  // namespace

std::unique_ptr<CComDevice> MakeSystemDevice() { return std::make_unique<CPosixDevice>(); }

void EnumeratePorts(wxArrayString& ports) { EnumeratePortsIn(TtyClassDir(), ports); }

void EnumeratePortsIn(const wxString& ttyClassDir, wxArrayString& ports) {
  const std::string classDir(ttyClassDir.fn_str());
  DIR* dir = opendir(classDir.c_str());
  if (!dir) return;
  const wxString deviceDir = DeviceDir();
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    const bool wanted = std::any_of(std::begin(kPortPrefixes), std::end(kPortPrefixes),
                                    [&](const char* prefix) { return StartsWith(name, prefix); }) ||
                        (StartsWith(name, "ttyS") && HasRealUart(classDir + "/" + name));
    if (wanted) ports.Add(deviceDir + "/" + name);
  }
  closedir(dir);
}

wxString DescribePort(const wxString& portPath) { return DescribePortIn(TtyClassDir(), portPath); }

wxString DescribePortIn(const wxString& ttyClassDir, const wxString& portPath) {
  wxString name;
  if (!portPath.StartsWith(DeviceDir() + "/", &name) || name.empty() || name.Contains("/")) {
    return wxString();
  }
  const std::string sysDir = std::string(ttyClassDir.fn_str()) + "/" + std::string(name.fn_str());
  if (name.StartsWith("rfcomm")) return wxGetTranslation("Bluetooth serial port");
  if (access((sysDir + "/device").c_str(), F_OK) != 0) return wxString();
  const AdapterIdentity usb = ReadUsbIdentityIn(ttyClassDir, name);
  if (!usb.vendorId.empty()) {
    wxString text = usb.product.StartsWith(usb.manufacturer) ? usb.product
                                                             : usb.manufacturer + " " + usb.product;
    text.Trim(true).Trim(false);
    if (!usb.serial.empty()) text += (text.empty() ? "(" : " (") + usb.serial + ")";
    return text;
  }
  if (name.StartsWith("ttyS")) {
    const wxString port = ReadSysText(sysDir + "/port");
    const wxString address =
        port.empty() || port == "0x0" ? ReadSysText(sysDir + "/iomem_base") : port;
    return address.empty() || address == "0x0"
               ? wxGetTranslation("built-in serial port")
               : wxString::Format(wxGetTranslation("built-in serial port at %s"), address);
  }
  if (name.StartsWith("ttyAMA")) return wxGetTranslation("built-in UART");
  return wxString();
}
