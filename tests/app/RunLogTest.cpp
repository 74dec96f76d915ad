// Which file a run logs to: log.txt unless another running loader holds it, then a file
// named after the run's port; and the port the command line names.
#include <gtest/gtest.h>
#include <wx/utils.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/RunLog.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(RunLogTest, RunsSideBySideGetFilesOfTheirOwn) {
  const fs::path dir = fs::path(testing::TempDir()) / "runlog";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const wxString folder = dir.string();
  const std::string pid = std::to_string(wxGetProcessId());
  auto first = OpenRunLog("/dev/ttyUSB0", folder);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(fs::path(first->GetName().utf8_string()).filename(), "log.txt");

  const struct {
    const char* port;
    std::string file;
  } cases[] = {{"/dev/ttyUSB1", "log-ttyUSB1.txt"},
               {"/dev/ttyUSB1", "log-ttyUSB1-" + pid + ".txt"},  // the same port twice
               {"COM3", "log-COM3.txt"},
               {"/dev/pts/5", "log-pts_5.txt"},
               {"rfc2217://bench-pc:3333", "log-bench-pc_3333.txt"},
               {"rfc2217://[fe80::1]:3333", "log-fe80__1_3333.txt"},
               {"/tmp/my unit*1", "log-my_unit_1.txt"},
               {"", "log-pid" + pid + ".txt"}};
  std::vector<std::unique_ptr<wxFFile>> held;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    held.push_back(OpenRunLog(c.port, folder));
    ASSERT_NE(held.back(), nullptr);
    EXPECT_EQ(fs::path(held.back()->GetName().utf8_string()).filename(), c.file);
  }

  // Once the first run has ended, the next one writes log.txt again, after a separator.
  first->Write("[x]: first run\n");
  first.reset();
  auto next = OpenRunLog("/dev/ttyUSB1", folder);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(fs::path(next->GetName().utf8_string()).filename(), "log.txt");
  next.reset();
#ifdef _WIN32
  EXPECT_EQ(ReadAll(dir / "log.txt"), "[x]: first run\r\n\r\n");  // a text file there
#else
  EXPECT_EQ(ReadAll(dir / "log.txt"), "[x]: first run\n\r\n");
#endif
  held.clear();
  fs::remove_all(dir);
}

TEST(RunLogTest, PortArgumentIsTheLastComOption) {
  const struct {
    std::vector<wxString> args;
    const char* port;
  } cases[] = {{{"loader", "-auto"}, ""},
               {{"loader", "-COM", "/dev/ttyS0"}, "/dev/ttyS0"},
               {{"loader", "-com", "COM1", "-com", "COM4"}, "COM4"},
               {{"loader", "-com"}, ""}};
  for (const auto& c : cases) EXPECT_EQ(PortArgument(c.args), c.port);
}

}  // namespace
