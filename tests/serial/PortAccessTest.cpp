// Why a port does not open, on real files, folders and pseudo-terminals: the reasons of Open,
// lock files with live and dead owners in either form, stale locks that cannot be removed,
// a holder without any lock found through /proc, another program's exclusive flag; and the
// port descriptions from a fake sysfs tree.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/filename.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "PtyPair.h"
#include "serial/ComPort.h"
#include "serial/PortAccess.h"

namespace {

using serialtest::PtyPair;

std::string MakeTempDir(const char* stem) {
  std::string pattern = testing::TempDir() + stem + "XXXXXX";
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A lock file's content as this loader writes it: the pid in ten columns and a newline.
std::string LockText(pid_t pid) {
  return std::string(10 - std::to_string(pid).size(), ' ') + std::to_string(pid) + "\n";
}

// A process id that no process has any more.
pid_t DeadPid() {
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  return dead;
}

// A lock folder of each test's own.
class PortAccessTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.IsOk());
    ASSERT_FALSE(lockDir.empty());
    CPortLockFile::SetLockDirForTesting(lockDir);
  }
  void TearDown() override {
    CPortLockFile::SetLockDirForTesting(previousLockDir);
    wxFileName::Rmdir(lockDir, wxPATH_RMDIR_RECURSIVE);
  }
  std::string LockPath() const { return LockPathIn(lockDir); }
  std::string LockPathIn(const std::string& dir) const {
    return dir + "/LCK.." + pty.SlavePath().substr(5).replace(3, 1, "_");
  }
  void WriteLock(pid_t pid) const { std::ofstream(LockPath()) << LockText(pid); }

  // Opens the pty as the user nobody, in a child process: "opened" or "refused", the reason,
  // the device's group and the lock note, separated by "|". Needs root.
  std::string OpenAsNobody() const {
    int result[2];
    if (pipe(result) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
      constexpr uid_t kNobody = 65534;
      if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
      CComPort other;
      const bool opened = other.Open(pty.SlavePath(), 115200);
      const PortOpenStatus& status = other.GetOpenStatus();
      const std::string text =
          std::string(opened ? "opened" : "refused") + "|" + status.Describe().ToStdString() + "|" +
          status.deviceGroup.ToStdString() + "|" + status.lockNote.ToStdString();
      (void)!::write(result[1], text.data(), text.size());
      _exit(0);
    }
    ::close(result[1]);
    char text[1024] = {};
    const ssize_t n = ::read(result[0], text, sizeof text - 1);
    ::close(result[0]);
    waitpid(child, nullptr, 0);
    return n > 0 ? std::string(text) : "no answer";
  }

  PtyPair pty;
  const std::string previousLockDir = CPortLockFile::LockDir();
  std::string lockDir = MakeTempDir("portlock");
  CComPort port;
};

// A child process that has the pty's slave open without any lock, as a terminal program
// would, until the test ends it.
class SlaveHolder {
 public:
  explicit SlaveHolder(const PtyPair& pty) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(m_release) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      ::close(pty.MasterFd());  // the far end of the line stays with the parent
      ::close(ready[0]);
      ::close(m_release[1]);  // so the parent's close ends the wait below
      const int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
      char byte = fd >= 0 ? 'y' : 'n';
      (void)!::write(ready[1], &byte, 1);
      (void)!::read(m_release[0], &byte, 1);
      _exit(0);
    }
    ::close(ready[1]);
    ::close(m_release[0]);
    char byte = 0;
    m_ok = ::read(ready[0], &byte, 1) == 1 && byte == 'y';
    ::close(ready[0]);
  }
  ~SlaveHolder() {
    ::close(m_release[1]);
    if (m_pid > 0) waitpid(m_pid, nullptr, 0);
  }
  bool IsOk() const { return m_ok; }
  pid_t Pid() const { return m_pid; }

 private:
  pid_t m_pid = -1;
  int m_release[2] = {-1, -1};
  bool m_ok = false;
};

TEST_F(PortAccessTest, OpenSaysWhyAPathIsNoUsablePort) {
  const std::string file = testing::TempDir() + "portaccess_plain_file";
  std::ofstream(file) << "root:x:0:0\n";
  const struct {
    std::string path;
    PortOpenError error;
    const char* reason;
  } cases[] = {
      {"/dev/ttyDoesNotExist7", PortOpenError::kMissing, "no such device"},
      {"ttyDoesNotExist7", PortOpenError::kMissing, "no such device"},
      {file, PortOpenError::kNotSerial, "not a serial device"},
      {lockDir, PortOpenError::kNotSerial, "not a serial device"},
      {"/dev/null", PortOpenError::kNotSerial, "not a serial device"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(port.Open(c.path, 115200)) << c.path;
    EXPECT_FALSE(port.IsOpen()) << c.path;
    EXPECT_EQ(port.GetOpenStatus().error, c.error) << c.path;
    EXPECT_EQ(port.GetOpenStatus().Describe(), c.reason) << c.path;
  }
  ASSERT_TRUE(port.Open(pty.SlavePath(), 115200));
  EXPECT_EQ(port.GetOpenStatus().error, PortOpenError::kNone);
  EXPECT_EQ(port.GetOpenStatus().Describe(), "");
  unlink(file.c_str());
}

TEST_F(PortAccessTest, APortThisUserMayNotOpenNamesItsGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to open the device as another user";
  ASSERT_EQ(chmod(pty.SlavePath().c_str(), 0600), 0);
  const wxString group = DeviceGroupName(pty.SlavePath());
  ASSERT_FALSE(group.empty());
  // The test's lock folder is closed to nobody too: the port goes without a lock file.
  EXPECT_EQ(OpenAsNobody(), "refused|permission denied|" + group.ToStdString() +
                                "|used without a lock file: none can be made in " + lockDir +
                                " (permission denied)");
}

TEST_F(PortAccessTest, AStaleLockThatCannotBeRemovedLeavesTheVerdictToTheDevice) {
  // Such a lock used to make the port "in use by another program" for good.
  // A lock that is a folder resists removal even by root: the port opens without a lock.
  ASSERT_EQ(mkdir(LockPath().c_str(), 0700), 0);
  ASSERT_TRUE(port.Open(pty.SlavePath(), 115200));
  EXPECT_EQ(port.GetOpenStatus().lockNote, "used without a lock file: the stale lock file " +
                                               LockPath() + " cannot be removed (is a directory)");
  port.Close();
  ASSERT_EQ(rmdir(LockPath().c_str()), 0);

  // A root run's lock, left in a shared folder with the sticky bit, met by a user who may
  // not open the device either: the device's own refusal is what is reported.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to leave a lock another user cannot remove";
  std::string shared = "/tmp/loader-locks-XXXXXX";
  ASSERT_NE(mkdtemp(shared.data()), nullptr);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  CPortLockFile::SetLockDirForTesting(shared);
  std::ofstream(LockPathIn(shared)) << LockText(DeadPid());
  ASSERT_EQ(chmod(pty.SlavePath().c_str(), 0600), 0);
  const std::string group = DeviceGroupName(pty.SlavePath()).ToStdString();
  EXPECT_EQ(OpenAsNobody(), "refused|permission denied|" + group +
                                "|used without a lock file: the stale lock file " +
                                LockPathIn(shared) +
                                " cannot be removed (operation not permitted)");
  EXPECT_EQ(access(LockPathIn(shared).c_str(), F_OK), 0);
  wxFileName::Rmdir(shared, wxPATH_RMDIR_RECURSIVE);
}

TEST_F(PortAccessTest, LockFilesInTheOldBinaryFormAndOurOwnPid) {
  const auto binary = [](int32_t pid) {
    return std::string(reinterpret_cast<const char*>(&pid), sizeof pid);
  };
  const struct {
    const char* what;
    std::string content;
    pid_t holder;  // 0: the lock is stale and taken over
  } cases[] = {
      // pid 1 always runs; a binary lock used to read as no pid and be deleted.
      {"binary, live", binary(1), 1},
      {"text with the program's name after the pid", "         1 minicom root\n", 1},
      {"binary, gone", binary(DeadPid()), 0},
      // Left by an earlier process that had this pid: no port object here holds it.
      {"this process's pid, not held here", LockText(getpid()), 0},
      {"no pid", "minicom\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(LockPath(), std::ios::binary) << c.content;
    EXPECT_EQ(port.Open(pty.SlavePath(), 115200), c.holder == 0);
    if (c.holder != 0) {
      EXPECT_EQ(port.GetOpenStatus().holderPid, c.holder);
      EXPECT_EQ(ReadFile(LockPath()), c.content) << "another program's lock was touched";
      unlink(LockPath().c_str());
    } else {
      EXPECT_EQ(ReadFile(LockPath()), LockText(getpid()));
      EXPECT_EQ(port.GetOpenStatus().lockNote, "");
      port.Close();
      EXPECT_NE(access(LockPath().c_str(), F_OK), 0);
    }
  }
}

TEST_F(PortAccessTest, ALiveLockFileHoldsThePortAndAStaleOneIsTakenOver) {
  // pid 1 always runs.
  WriteLock(1);
  EXPECT_FALSE(port.Open(pty.SlavePath(), 115200));
  EXPECT_EQ(port.GetOpenStatus().error, PortOpenError::kBusy);
  EXPECT_EQ(port.GetOpenStatus().holderPid, 1);
  EXPECT_EQ(port.GetOpenStatus().Describe(), "in use by " + ProcessName(1) + " (pid 1)");
  EXPECT_EQ(ReadFile(LockPath()), "         1\n") << "another program's lock was touched";

  WriteLock(DeadPid());
  ASSERT_TRUE(port.Open(pty.SlavePath(), 115200));
  EXPECT_EQ(ReadFile(LockPath()), LockText(getpid()));

  // This process's own lock keeps a second port object out as well.
  CComPort second;
  EXPECT_FALSE(second.Open(pty.SlavePath(), 115200));
  EXPECT_EQ(second.GetOpenStatus().holderPid, getpid());

  port.Close();
  EXPECT_NE(access(LockPath().c_str(), F_OK), 0) << "the lock file outlived Close";
  EXPECT_TRUE(second.Open(pty.SlavePath(), 115200));
}

TEST_F(PortAccessTest, AProgramThatOpenedThePortWithoutALockIsNamed) {
  SlaveHolder holder(pty);
  ASSERT_TRUE(holder.IsOk());
  EXPECT_FALSE(port.Open(pty.SlavePath(), 115200));
  EXPECT_EQ(port.GetOpenStatus().error, PortOpenError::kBusy);
  EXPECT_EQ(port.GetOpenStatus().holderPid, holder.Pid());
  EXPECT_EQ(port.GetOpenStatus().holderName, ProcessName(holder.Pid()));
  EXPECT_FALSE(port.GetOpenStatus().holderName.empty());
  EXPECT_NE(access(LockPath().c_str(), F_OK), 0) << "a refused port kept our lock file";
}

TEST_F(PortAccessTest, AnotherProgramsExclusiveFlagIsHonouredAndLeftAlone) {
  // Root opens through TIOCEXCL; the flag itself then says the port is taken.
  const int holder = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(ioctl(holder, TIOCEXCL), 0);
  EXPECT_FALSE(port.Open(pty.SlavePath(), 115200));
  EXPECT_EQ(port.GetOpenStatus().error, PortOpenError::kBusy);
  port.Close();
  int exclusive = 0;
  EXPECT_EQ(ioctl(holder, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1) << "our Close cleared another program's exclusive flag";
  ::close(holder);
}

TEST_F(PortAccessTest, AVanishedDeviceIsReportedAsLost) {
  ASSERT_TRUE(port.Open(pty.SlavePath(), 115200));
  EXPECT_FALSE(port.LostDevice());
  pty.HangUp();
  wxString line;
  EXPECT_FALSE(port.ReadLine(line, 50, 10));
  EXPECT_TRUE(port.LostDevice());
}

TEST(PortDescriptions, FromTheTtyClassFolder) {
  const std::string root = MakeTempDir("sysfs");
  ASSERT_FALSE(root.empty());
  const auto dir = [&](const std::string& path) {
    ASSERT_TRUE(wxFileName::Mkdir(root + "/" + path, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
  };
  const auto file = [&](const std::string& path, const std::string& text) {
    std::ofstream(root + "/" + path) << text << "\n";
  };
  const auto tty = [&](const std::string& name, const std::string& device) {
    dir("class/tty/" + name);
    if (!device.empty()) {
      dir(device);
      ASSERT_EQ(
          symlink((root + "/" + device).c_str(), (root + "/class/tty/" + name + "/device").c_str()),
          0);
    }
  };
  // An FTDI adapter: tty -> usb-serial port -> interface -> USB device.
  const std::string ftdi = "devices/usb1/1-1";
  dir(ftdi);
  file(ftdi + "/idVendor", "0403");
  file(ftdi + "/manufacturer", "FTDI");
  file(ftdi + "/product", "FT232R USB UART");
  file(ftdi + "/serial", "A50285BI");
  tty("ttyUSB0", ftdi + "/1-1:1.0/ttyUSB0");
  // A CDC ACM device whose product already names its maker, without a serial number.
  const std::string acm = "devices/usb1/1-2";
  dir(acm);
  file(acm + "/idVendor", "2341");
  file(acm + "/manufacturer", "Arduino");
  file(acm + "/product", "Arduino Uno");
  tty("ttyACM0", acm + "/1-2:1.0");
  // A 16550A at 0x3F8, and a placeholder without a UART.
  tty("ttyS0", "devices/pnp0/00:05");
  file("class/tty/ttyS0/type", "4");
  file("class/tty/ttyS0/port", "0x3F8");
  tty("ttyS1", "devices/platform/serial8250");
  file("class/tty/ttyS1/type", "0");
  file("class/tty/ttyS1/port", "0x2F8");
  tty("ttyAMA0", "devices/platform/uart0");
  tty("ttyXRUSB0", ftdi + "/1-1:1.1");
  tty("rfcomm0", "");
  tty("tty1", "");

  const wxString classDir = root + "/class/tty";
  wxArrayString ports;
  EnumeratePortsIn(classDir, ports);
  ports.Sort();
  wxArrayString expected;
  for (const char* p : {"/dev/rfcomm0", "/dev/ttyACM0", "/dev/ttyAMA0", "/dev/ttyS0",
                        "/dev/ttyUSB0", "/dev/ttyXRUSB0"}) {
    expected.Add(p);
  }
  EXPECT_EQ(ports, expected);

  const struct {
    const char* port;
    const char* description;
  } cases[] = {
      {"/dev/ttyUSB0", "FTDI FT232R USB UART (A50285BI)"},
      {"/dev/ttyACM0", "Arduino Uno"},
      {"/dev/ttyS0", "built-in serial port at 0x3F8"},
      {"/dev/ttyAMA0", "built-in UART"},
      {"/dev/ttyXRUSB0", "FTDI FT232R USB UART (A50285BI)"},
      {"/dev/rfcomm0", "Bluetooth serial port"},
      {"/dev/tty1", ""},
      {"/dev/pts/3", ""},
      {"/tmp/loader-detect/COM1", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DescribePortIn(classDir, c.port), c.description) << c.port;
  wxFileName::Rmdir(root, wxPATH_RMDIR_RECURSIVE);
}

}  // namespace

// A program that ends while a worker still uses the port leaves it claimable for the next.
TEST(PortAccessRelease, ReleaseClaimsDropsTheLockFileAndTheExclusiveFlagOnly) {
  PtyPair pty;
  ASSERT_TRUE(pty.IsOk());
  const std::string lockDir = MakeTempDir("portrelease");
  CPortLockFile::SetLockDirForTesting(lockDir);
  CComPort port;
  ASSERT_TRUE(port.Open(pty.SlavePath(), 115200));
  const std::string lock = lockDir + "/LCK.." + pty.SlavePath().substr(5).replace(3, 1, "_");
  EXPECT_EQ(access(lock.c_str(), F_OK), 0);
  port.ReleaseClaims();
  EXPECT_NE(access(lock.c_str(), F_OK), 0);
  const int other = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  int exclusive = 1;
  EXPECT_EQ(ioctl(other, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  ::close(other);
  EXPECT_TRUE(port.IsOpen());
  EXPECT_TRUE(port.WriteByte(0x55));
  port.Close();
  CPortLockFile::SetLockDirForTesting("");
  wxFileName::Rmdir(lockDir, wxPATH_RMDIR_RECURSIVE);
}
