// Windows has no lock files (its exclusive open does their job): nothing to move.
#include "support/PrivateLockDir.h"

namespace testsupport {

void UsePrivateLockDir() {}

}  // namespace testsupport
