// A temporary folder of this test process's own. Test programs of several build trees, and the
// shards of one, run side by side and would otherwise share the fixed names their tests use
// under /tmp. testing::TempDir() reads TEST_TMPDIR, so every test gets the private folder.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

class PrivateTempDir {
 public:
  // Before anything asks testing::TempDir(). A folder given by the caller (or inherited by a
  // death test's child) is kept as it is.
  PrivateTempDir() {
    if (getenv("TEST_TMPDIR") != nullptr) return;
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                          "/loader-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return;  // the tests fall back to /tmp
    m_path = pattern;
    setenv("TEST_TMPDIR", m_path.c_str(), 1);
  }
  ~PrivateTempDir() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  PrivateTempDir(const PrivateTempDir&) = delete;
  PrivateTempDir& operator=(const PrivateTempDir&) = delete;

 private:
  std::string m_path;
};

}  // namespace testsupport
