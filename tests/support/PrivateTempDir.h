// A temporary folder of this test process's own. Test programs of several build trees, and the
// shards of one, run side by side and would otherwise share the fixed names their tests use
// under /tmp. testing::TempDir() reads TEST_TMPDIR, so every test gets the private folder.
// The user's data folder is put inside it too, so a test that reaches the summary adds its
// run to a history of its own, not the user's. Each system's file makes the folder and names
// that system's data folder (PrivateTempDirPosix.cpp, PrivateTempDirWin.cpp).
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

class PrivateTempDir {
 public:
  // Before anything asks testing::TempDir(). A folder given by the caller (or inherited by a
  // death test's child) is kept as it is.
  PrivateTempDir();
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
