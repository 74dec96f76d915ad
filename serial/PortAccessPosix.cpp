// Lock files and the holders of a device found through /proc.
#include "serial/PortAccessPosix.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

const char* const kDefaultLockDir = "/var/lock";
const char* const kLockPrefix = "LCK..";
const char* const kDevPrefix = "/dev/";
const char* const kPtySlavePrefix = "/dev/pts/";
// Enough for the pid in either the ASCII or the old binary form.
constexpr size_t kLockContentBytes = 64;

std::string& TestLockDir() {
  static std::string dir;
  return dir;
}

bool IsNumber(const char* text) {
  if (*text == '\0') return false;
  for (; *text; ++text) {
    if (*text < '0' || *text > '9') return false;
  }
  return true;
}

// "/dev/ttyUSB0" -> "ttyUSB0", "/dev/pts/3" -> "pts_3": the name after /dev with its
// slashes replaced, as lock files of devices in sub-folders are named.
std::string LockName(const std::string& devicePath) {
  std::string name = devicePath.compare(0, std::strlen(kDevPrefix), kDevPrefix) == 0
                         ? devicePath.substr(std::strlen(kDevPrefix))
                         : devicePath.substr(devicePath.rfind('/') + 1);
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return name;
}

// The pid a lock file names: -1 when there is no lock file (or none can be seen), 0 when its
// content is no pid or cannot be read.
// Text: the pid in decimal (leading blanks allowed), then the end or white space, after which
// some programs add their name. Binary, as old programs wrote it: the 4 bytes of an int in
// the machine's order. A pid is below 2^22, so its binary form always holds a zero byte,
// which no text form does.
pid_t ReadLockOwner(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    struct stat st;
    return stat(path.c_str(), &st) != 0 ? -1 : 0;
  }
  char text[kLockContentBytes + 1] = {};
  const ssize_t n = ::read(fd, text, kLockContentBytes);
  ::close(fd);
  if (n <= 0) return 0;
  if (std::memchr(text, '\0', size_t(n)) != nullptr) {
    int32_t binary = 0;
    if (n != sizeof binary) return 0;
    std::memcpy(&binary, text, sizeof binary);
    return binary > 0 ? static_cast<pid_t>(binary) : 0;
  }
  const char* digits = text + std::strspn(text, " ");
  if (*digits < '0' || *digits > '9') return 0;
  char* end = nullptr;
  const long pid = std::strtol(digits, &end, 10);
  if (*end != '\0' && std::strchr(" \t\r\n", *end) == nullptr) return 0;
  return pid > 0 && pid <= INT32_MAX ? static_cast<pid_t>(pid) : 0;
}

// The lock files this process holds, through any port object: a lock that names this
// process and is not among them was left by an earlier process that had the same pid.
// Never destroyed, so a port object that outlives main can still release its lock.
std::mutex& HeldLocksMutex() {
  static std::mutex* const mutex = new std::mutex;
  return *mutex;
}
std::set<std::string>& HeldLocks() {
  static std::set<std::string>* const paths = new std::set<std::string>;  // HeldLocksMutex()
  return *paths;
}
bool HeldHere(const std::string& path) {
  const std::lock_guard<std::mutex> lock(HeldLocksMutex());
  return HeldLocks().count(path) != 0;
}
void SetHeldHere(const std::string& path, bool held) {
  const std::lock_guard<std::mutex> lock(HeldLocksMutex());
  if (held) {
    HeldLocks().insert(path);
  } else {
    HeldLocks().erase(path);
  }
}

wxString ErrorText(int error) { return wxString(std::strerror(error)).Lower(); }

bool ProcessAlive(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

// For "/dev/pts/N", N; otherwise -1.
int PtyIndex(const std::string& devicePath) {
  if (devicePath.compare(0, std::strlen(kPtySlavePrefix), kPtySlavePrefix) != 0) return -1;
  const std::string number = devicePath.substr(std::strlen(kPtySlavePrefix));
  return IsNumber(number.c_str()) ? std::atoi(number.c_str()) : -1;
}

// Whether descriptor fd of process dir is the master of pseudo-terminal index.
bool IsMasterOf(const std::string& procDir, const std::string& fd, int index) {
  std::ifstream info(procDir + "/fdinfo/" + fd);
  std::string key;
  while (info >> key) {
    if (key == "tty-index:") {
      int value = -1;
      return static_cast<bool>(info >> value) && value == index;
    }
  }
  return false;
}

// A directory of /proc read entry by entry, with the descriptor for the *at() calls.
class ProcDir {
 public:
  explicit ProcDir(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 && (m_dir = fdopendir(fd)) == nullptr) ::close(fd);
  }
  ~ProcDir() {
    if (m_dir) closedir(m_dir);
  }
  ProcDir(const ProcDir&) = delete;
  ProcDir& operator=(const ProcDir&) = delete;

  bool IsOpen() const { return m_dir != nullptr; }
  int Fd() const { return dirfd(m_dir); }
  // The next entry whose name is a number (a pid or a descriptor), null at the end.
  const char* NextNumber() {
    while (const dirent* entry = readdir(m_dir)) {
      if (IsNumber(entry->d_name)) return entry->d_name;
    }
    return nullptr;
  }

 private:
  DIR* m_dir = nullptr;
};

// What one process has of the device: its descriptors are looked at by name first, and only
// a name under /dev is compared by device number, which costs a stat. A process can have
// many thousands of descriptors (sockets, pipes, files), so an ordinary one costs one
// readlinkat() and no allocation.
struct DeviceUse {
  bool holdsDevice = false;
  std::vector<std::string> masters;  // descriptors of pseudo-terminal masters, to check later
  bool cutShort = false;  // the scan ran out of time before the last descriptor
};

// A process with a great many descriptors looks at the clock every this many of them.
constexpr unsigned kDescriptorsPerClockLook = 256;

DeviceUse ScanDescriptors(ProcDir& fds, dev_t device, bool isPty,
                          std::chrono::steady_clock::time_point deadline) {
  DeviceUse use;
  const size_t devPrefixLength = std::strlen(kDevPrefix);
  unsigned seen = 0;
  while (const char* fd = fds.NextNumber()) {
    if (++seen % kDescriptorsPerClockLook == 0 && std::chrono::steady_clock::now() >= deadline) {
      use.cutShort = true;
      break;
    }
    char target[PATH_MAX];
    const ssize_t n = readlinkat(fds.Fd(), fd, target, sizeof target - 1);
    if (n <= ssize_t(devPrefixLength) || std::memcmp(target, kDevPrefix, devPrefixLength) != 0) {
      continue;
    }
    target[n] = '\0';
    if (isPty && std::strstr(target, "ptmx") != nullptr) {
      use.masters.emplace_back(fd);
      continue;
    }
    struct stat st;
    if (fstatat(fds.Fd(), fd, &st, 0) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device) {
      use.holdsDevice = true;
      // Another program's own line: the first one found is enough.
      if (!isPty) break;
    }
  }
  return use;
}

}  // namespace

std::string CPortLockFile::LockDir() {
  return TestLockDir().empty() ? std::string(kDefaultLockDir) : TestLockDir();
}

void CPortLockFile::SetLockDirForTesting(const std::string& dir) { TestLockDir() = dir; }

bool CPortLockFile::Acquire(const std::string& devicePath, PortOpenStatus& status) {
  Release();
  const std::string dir = LockDir();
  const std::string path = dir + "/" + kLockPrefix + LockName(devicePath);
  const pid_t self = getpid();
  // Twice: once more when another program created the lock between our look and our link.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const pid_t owner = ReadLockOwner(path);
    if (owner > 0 && (owner == self ? HeldHere(path) : ProcessAlive(owner))) {
      status.error = PortOpenError::kBusy;
      status.holderPid = owner;
      status.holderName = ProcessName(owner);
      return false;
    }
    // A lock of a process that is gone, one that names no process, or one that names this
    // process without being held here is stale. One this user cannot remove (a killed root
    // run's, in a folder with the sticky bit) says nothing about the device: it is left,
    // and the device's own permissions decide.
    if (owner >= 0 && ::unlink(path.c_str()) != 0 && errno != ENOENT) {
      const int error = errno;
      status.lockNote = wxString::Format(
          "used without a lock file: the stale lock file %s cannot be removed (%s)", path,
          ErrorText(error));
      return true;
    }

    // Written under a private name and linked into place, so no reader ever sees a lock
    // file without its pid.
    const std::string temp = dir + "/LTMP." + std::to_string(self);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      const int error = errno;
      status.lockNote = wxString::Format("used without a lock file: none can be made in %s (%s)",
                                         dir, ErrorText(error));
      return true;
    }
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%10d\n", int(self));
    const bool written = ::write(fd, text, size_t(length)) == length;
    const int writeError = written ? 0 : errno != 0 ? errno : EIO;
    ::close(fd);
    const int linked = written ? ::link(temp.c_str(), path.c_str()) : -1;
    const int linkError = written ? errno : writeError;
    ::unlink(temp.c_str());
    if (linked == 0) {
      m_path = path;
      SetHeldHere(path, true);
      return true;
    }
    if (!written || linkError != EEXIST) {
      status.lockNote = wxString::Format("used without a lock file: none can be made in %s (%s)",
                                         dir, ErrorText(linkError));
      return true;
    }
  }
  status.error = PortOpenError::kBusy;
  return false;
}

void CPortLockFile::Release() {
  if (m_path.empty()) return;
  // Only while it is still ours: a lock taken over as stale belongs to its new owner.
  if (ReadLockOwner(m_path) == getpid()) ::unlink(m_path.c_str());
  SetHeldHere(m_path, false);
  m_path.clear();
}

pid_t FindOtherHolder(const std::string& devicePath, wxString& name, bool* complete) {
  name.clear();
  if (complete != nullptr) *complete = true;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kHolderScanBudgetMs);
  struct stat deviceInfo;
  if (stat(devicePath.c_str(), &deviceInfo) != 0 || !S_ISCHR(deviceInfo.st_mode)) return 0;
  const int ptyIndex = PtyIndex(devicePath);
  const std::string self = std::to_string(getpid());
  ProcDir proc("/proc");
  if (!proc.IsOpen()) return 0;
  std::string procDir = "/proc/";
  while (const char* pid = proc.NextNumber()) {
    if (self == pid) continue;
    if (std::chrono::steady_clock::now() >= deadline) {
      if (complete != nullptr) *complete = false;
      return 0;
    }
    procDir.replace(6, std::string::npos, pid);
    ProcDir fds(procDir + "/fd");
    if (!fds.IsOpen()) continue;
    const DeviceUse use = ScanDescriptors(fds, deviceInfo.st_rdev, ptyIndex >= 0, deadline);
    if (use.cutShort) {
      if (complete != nullptr) *complete = false;
      return 0;
    }
    if (!use.holdsDevice) continue;
    bool holdsMaster = false;
    for (const std::string& master : use.masters) {
      holdsMaster = holdsMaster || IsMasterOf(procDir, master, ptyIndex);
    }
    if (!holdsMaster) {
      const pid_t found = static_cast<pid_t>(std::atol(pid));
      name = ProcessName(found);
      return found;
    }
  }
  return 0;
}

wxString ProcessName(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return wxString::FromUTF8(name.c_str());
}

wxString DeviceGroupName(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return wxString();
  std::vector<char> buffer(4096);
  group entry;
  group* result = nullptr;
  if (getgrgid_r(st.st_gid, &entry, buffer.data(), buffer.size(), &result) != 0 || !result) {
    return wxString::Format("%u", unsigned(st.st_gid));
  }
  return wxString::FromUTF8(result->gr_name);
}
