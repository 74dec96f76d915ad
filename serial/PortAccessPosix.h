// Claiming a serial device on Linux the way other serial programs expect, and saying why a
// claim failed: the traditional lock files and the processes that have the device open
// (from /proc). Windows needs none of it: its exclusive open does the same job.
#pragma once

#include <sys/types.h>
#include <wx/string.h>

#include <string>

#include "serial/PortOpenStatus.h"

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

// DescribePort (ComPort.h) from another copy of the tty class folder.
wxString DescribePortIn(const wxString& ttyClassDir, const wxString& portPath);
