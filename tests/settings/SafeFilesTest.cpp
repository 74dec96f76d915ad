// Whole-or-nothing writes: two writers of one path at once each land whole and leave no
// temporary file behind.
#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/arrstr.h>
#include <wx/filename.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "settings/SafeFiles.h"

namespace {

constexpr int kWritesEach = 100;

std::string ReadBytes(const wxString& path) {
  std::ifstream in(path.fn_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Two loaders given the same report file write it at the same moments.
TEST(SafeFilesTest, TwoWritersOfOnePathEachLandWhole) {
  const wxString folder = wxString(testing::TempDir()) + "safe-files-" +
                          testing::UnitTest::GetInstance()->current_test_info()->name();
  wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
  ASSERT_TRUE(wxFileName::Mkdir(folder));
  const wxString path = folder + "/run.json";
  // A string of each writer's own: the toolkit caches a string's converted bytes in the
  // string, so one string is not to be shared by two threads.
  const wxString paths[] = {folder + "/run.json", folder + "/run.json"};
  const std::string contents[] = {std::string(64 * 1024, 'a'), std::string(48 * 1024, 'b')};

  int failures[2] = {0, 0};
  auto writer = [&](int which) {
    for (int i = 0; i < kWritesEach; ++i) {
      wxString reason;
      if (!safefiles::WriteWholeFile(paths[which], contents[which], reason)) ++failures[which];
    }
  };
  std::thread first(writer, 0), second(writer, 1);
  first.join();
  second.join();

  EXPECT_EQ(failures[0], 0);
  EXPECT_EQ(failures[1], 0);
  const std::string landed = ReadBytes(path);
  EXPECT_TRUE(landed == contents[0] || landed == contents[1]) << landed.size() << " bytes";
  wxArrayString left;
  wxDir::GetAllFiles(folder, &left);
  EXPECT_EQ(left.size(), 1u) << wxJoin(left, ' ');
  wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
}

}  // namespace
