// Claiming a serial device on Linux the way other serial programs expect, and saying why a
// claim failed: the traditional lock files, the processes that have the device open
// (from /proc), and the reason an open failed with what the system knows about it.
#pragma once

#include <sys/types.h>
#include <wx/string.h>

// Why CComPort::Open failed.
enum class PortOpenError {
  kNone,
  kMissing,     // no such device (adapter unplugged, name mistyped)
  kPermission,  // the device exists but this user may not open it
  kBusy,        // another program holds the device
  kNotSerial,   // the path is a file, a folder or another kind of device
  kOther,       // anything else; systemError says what
};

struct PortOpenStatus {
  PortOpenError error = PortOpenError::kNone;
  int systemError = 0;   // errno of the failing call, 0 when none
  pid_t holderPid = 0;   // kBusy: the process holding the device, 0 when not known
  wxString holderName;   // its command name, empty when not known
  wxString deviceGroup;  // kPermission: the group that owns the device, empty when not known
  // Why the device is used without a lock file of ours, for the log; set whatever the
  // result (the open may still succeed, or fail for its own reason), empty when there is one.
  wxString lockNote;

  // Lower-case reason for the log: "permission denied", "held by minicom (pid 1234)" ...
  wxString Describe() const;
};

// The traditional lock file "LCK..<device>" in the lock folder, holding the owner's process
// id as ten ASCII digits and a newline; the old binary form (the 4 bytes of an int) is read
// as well. A lock whose process no longer runs, or that names this process without being
// held by it, is stale and is taken over.
class CPortLockFile {
 public:
  CPortLockFile() = default;
  ~CPortLockFile() { Release(); }
  CPortLockFile(const CPortLockFile&) = delete;
  CPortLockFile& operator=(const CPortLockFile&) = delete;

  // devicePath must be the device's real path (symbolic links resolved). False when a live
  // process (this one included, through another port object) holds the lock; status then
  // names it. A lock folder that is missing or not writable, or a stale lock this user
  // cannot remove, is no reason to refuse the port: the device is then used without a lock
  // file of ours, and status.lockNote says why.
  bool Acquire(const std::string& devicePath, PortOpenStatus& status);
  // Removes the lock file if this object created it. Idempotent.
  void Release();

  // The lock folder, normally /var/lock.
  static std::string LockDir();
  // Tests only: another lock folder; empty restores /var/lock. Not thread-safe.
  static void SetLockDirForTesting(const std::string& dir);

 private:
  std::string m_path;  // the lock file we created, empty when none
};

// A process other than this one that has devicePath (a real path) open, or 0; the first one
// found. A descriptor on a node under /dev counts when it is the same device (compared by
// device number, so another node of the device counts too). The far end of a pseudo-terminal (a
// process that holds its master) is the line's peer, not a competitor, so its descriptors on the
// slave do not count. Without root only this user's processes are visible.
// The kernel spends microseconds on every descriptor it shows, so on a machine with hundreds
// of thousands of them a full scan would hold every open for seconds: the scan stops after
// kHolderScanBudgetMs, and *complete (if given) says whether it saw every process. The lock
// file, flock() and the exclusive flag still guard the port either way.
constexpr int kHolderScanBudgetMs = 90;
pid_t FindOtherHolder(const std::string& devicePath, wxString& name, bool* complete = nullptr);

// The command name of a process ("minicom"), empty when it cannot be read.
wxString ProcessName(pid_t pid);

// The name of the group that owns path, empty when unknown.
wxString DeviceGroupName(const std::string& path);
