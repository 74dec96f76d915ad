// The test process's folder under TMPDIR, named by mkdtemp.
#include <stdlib.h>

#include <string>

#include "support/PrivateTempDir.h"

namespace testsupport {

PrivateTempDir::PrivateTempDir() {
  if (getenv("TEST_TMPDIR") != nullptr) return;
  const char* base = getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/loader-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return;  // the tests fall back to /tmp
  m_path = pattern;
  setenv("TEST_TMPDIR", m_path.c_str(), 1);
  setenv("XDG_DATA_HOME", m_path.c_str(), 1);
}

}  // namespace testsupport
