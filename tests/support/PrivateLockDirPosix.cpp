// The ports' lock files of a test process go to a folder of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "serial/PortAccessPosix.h"
#include "support/PrivateLockDir.h"

namespace testsupport {

void UsePrivateLockDir() {
  const std::string dir = testing::TempDir() + "locks";
  mkdir(dir.c_str(), 0700);
  CPortLockFile::SetLockDirForTesting(dir);
}

}  // namespace testsupport
