// The lock folder of the ports a test process opens: a folder inside its private temporary
// folder, so no test writes lock files to the system's /var/lock or finds one left there.
// Each system's file says what that takes (PrivateLockDirPosix.cpp, PrivateLockDirWin.cpp).
#pragma once

namespace testsupport {

// After PrivateTempDir, before any test opens a port.
void UsePrivateLockDir();

}  // namespace testsupport
