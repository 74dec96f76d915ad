// The lock folder of the ports a test process opens: a folder inside its private temporary
// folder, so no test writes lock files to the system's /var/lock or finds one left there.
// Windows has no lock files (its exclusive open does their job): nothing to do there.
#pragma once

#include <gtest/gtest.h>

#include <string>

#ifndef _WIN32
#include <sys/stat.h>

#include "serial/PortAccessPosix.h"
#endif

namespace testsupport {

// After PrivateTempDir, before any test opens a port.
inline void UsePrivateLockDir() {
#ifndef _WIN32
  const std::string dir = testing::TempDir() + "locks";
  mkdir(dir.c_str(), 0700);
  CPortLockFile::SetLockDirForTesting(dir);
#endif
}

}  // namespace testsupport
