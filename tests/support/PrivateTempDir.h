// A temporary folder of this test process's own. Test programs of several build trees, and the
// shards of one, run side by side and would otherwise share the fixed names their tests use
// under /tmp. testing::TempDir() reads TEST_TMPDIR, so every test gets the private folder.
// The user's data folder is put inside it too, so a test that reaches the summary adds its
// run to a history of its own, not the user's.
#pragma once

#include <stdlib.h>
#ifdef _WIN32
#include <process.h>
#endif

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
#ifdef _WIN32
    // The process id makes the name unique among the test programs running at once.
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error) /
                                         ("loader-test-" + std::to_string(_getpid()));
    if (error || !std::filesystem::create_directory(folder, error)) return;
    m_path = folder.string();
    _putenv_s("TEST_TMPDIR", m_path.c_str());
    _putenv_s("LOCALAPPDATA", m_path.c_str());
#else
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                          "/loader-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return;  // the tests fall back to /tmp
    m_path = pattern;
    setenv("TEST_TMPDIR", m_path.c_str(), 1);
    setenv("XDG_DATA_HOME", m_path.c_str(), 1);
#endif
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
