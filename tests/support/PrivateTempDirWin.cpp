// The test process's folder in the system's temporary folder; it stands for the user's local
// application data too.
#include <process.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "support/PrivateTempDir.h"

namespace testsupport {

PrivateTempDir::PrivateTempDir() {
  if (getenv("TEST_TMPDIR") != nullptr) return;
  // The process id makes the name unique among the test programs running at once.
  std::error_code error;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path(error) / ("loader-test-" + std::to_string(_getpid()));
  if (error || !std::filesystem::create_directory(folder, error)) return;
  m_path = folder.string();
  _putenv_s("TEST_TMPDIR", m_path.c_str());
  _putenv_s("LOCALAPPDATA", m_path.c_str());
}

}  // namespace testsupport
