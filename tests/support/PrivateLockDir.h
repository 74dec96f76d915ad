// The lock folder of the ports a test process opens: a folder inside its private temporary
// folder, so no test writes lock files to the system's /var/lock or finds one left there.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "serial/PortAccess.h"

namespace testsupport {

// After PrivateTempDir, before any test opens a port.
inline void UsePrivateLockDir() {
  const std::string dir = testing::TempDir() + "locks";
  mkdir(dir.c_str(), 0700);
  CPortLockFile::SetLockDirForTesting(dir);
}

}  // namespace testsupport
