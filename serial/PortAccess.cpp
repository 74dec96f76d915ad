// Lock files and the holders of a device found through /proc.
#include "serial/PortAccess.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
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

// The pid a lock file names: -1 when there is no lock file, 0 when its content is no pid.
pid_t ReadLockOwner(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? -1 : 0;
  char text[kLockContentBytes + 1] = {};
  const ssize_t n = ::read(fd, text, kLockContentBytes);
  ::close(fd);
  if (n <= 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  return end != text && pid > 0 ? static_cast<pid_t>(pid) : 0;
}

bool ProcessAlive(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

// For "/dev/pts/N", N; otherwise -1.
int PtyIndex(const std::string& devicePath) {
  if (devicePath.compare(0, std::strlen(kPtySlavePrefix), kPtySlavePrefix) != 0) return -1;
  const std::string number = devicePath.substr(std::strlen(kPtySlavePrefix));
  return IsNumber(number.c_str()) ? std::atoi(number.c_str()) : -1;
}

// Whether descriptor fd of process dir is the master of pseudo-terminal index.
bool IsMasterOf(const std::string& procDir, const char* fd, int index) {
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
    if (owner > 0 && ProcessAlive(owner)) {
      status.error = PortOpenError::kBusy;
      status.holderPid = owner;
      status.holderName = ProcessName(owner);
      return false;
    }
    // A lock of a process that is gone, or one that names no process, is stale.
    if (owner >= 0) ::unlink(path.c_str());

    // Written under a private name and linked into place, so no reader ever sees a lock
    // file without its pid.
    const std::string temp = dir + "/LTMP." + std::to_string(self);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return true;
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%10d\n", int(self));
    const bool written = ::write(fd, text, size_t(length)) == length;
    ::close(fd);
    const int linked = written ? ::link(temp.c_str(), path.c_str()) : -1;
    const int linkError = errno;
    ::unlink(temp.c_str());
    if (linked == 0) {
      m_path = path;
      return true;
    }
    if (!written || linkError != EEXIST) return true;
  }
  status.error = PortOpenError::kBusy;
  return false;
}

void CPortLockFile::Release() {
  if (m_path.empty()) return;
  // Only while it is still ours: a lock taken over as stale belongs to its new owner.
  if (ReadLockOwner(m_path) == getpid()) ::unlink(m_path.c_str());
  m_path.clear();
}

pid_t FindOtherHolder(const std::string& devicePath, wxString& name) {
  name.clear();
  const int ptyIndex = PtyIndex(devicePath);
  const pid_t self = getpid();
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  pid_t found = 0;
  while (const dirent* entry = readdir(proc)) {
    if (!IsNumber(entry->d_name)) continue;
    const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
    if (pid == self) continue;
    const std::string procDir = std::string("/proc/") + entry->d_name;
    DIR* fds = opendir((procDir + "/fd").c_str());
    if (!fds) continue;
    bool holdsDevice = false;
    bool holdsMaster = false;
    while (const dirent* fd = readdir(fds)) {
      if (!IsNumber(fd->d_name)) continue;
      char target[PATH_MAX];
      const ssize_t n =
          readlink((procDir + "/fd/" + fd->d_name).c_str(), target, sizeof target - 1);
      if (n <= 0) continue;
      target[n] = '\0';
      if (devicePath == target) {
        holdsDevice = true;
      } else if (ptyIndex >= 0 && std::strstr(target, "ptmx") != nullptr &&
                 IsMasterOf(procDir, fd->d_name, ptyIndex)) {
        holdsMaster = true;
      }
    }
    closedir(fds);
    if (holdsDevice && !holdsMaster) {
      found = pid;
      break;
    }
  }
  closedir(proc);
  if (found > 0) name = ProcessName(found);
  return found;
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
