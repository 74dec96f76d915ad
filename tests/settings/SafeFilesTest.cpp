// Whole-or-nothing writes: two writers of one path at once each land whole and leave no
// temporary file behind; an append the disk cuts short leaves no part of itself.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <wx/arrstr.h>
#include <wx/dir.h>
#include <wx/filename.h>

#include <csignal>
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

// An empty folder of the running test's own.
wxString TestFolder() {
  const wxString folder = wxString(testing::TempDir()) + "safe-files-" +
                          testing::UnitTest::GetInstance()->current_test_info()->name();
  wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
  EXPECT_TRUE(wxFileName::Mkdir(folder));
  return folder;
}

// The kernel cuts a write at the process's file size limit the way a full disk cuts it:
// the part that fits is written and the count says so. Not a signal, but the short count.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : m_signal(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &m_before);
    rlimit limited = m_before;
    limited.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_before);
    std::signal(SIGXFSZ, m_signal);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit m_before{};
  void (*m_signal)(int);
};

// Two loaders given the same report file write it at the same moments.
TEST(SafeFilesTest, TwoWritersOfOnePathEachLandWhole) {
  const wxString folder = TestFolder();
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

// A run's line in the history on a disk that fills up: it lands whole or not at all, and the
// next run's line starts a line of its own.
TEST(SafeFilesTest, AnAppendTheDiskCutsShortIsTakenBack) {
  const wxString folder = TestFolder();
  const wxString path = folder + "/history.jsonl";
  const std::string first = "{\"run\":1}\n";
  const std::string second = "{\"run\":2,\"modules\":[" + std::string(200, ' ') + "]}\n";
  const std::string third = "{\"run\":3}\n";
  wxString reason;
  ASSERT_TRUE(safefiles::AppendToPrivateFile(path, first, reason)) << reason;
  bool appended = true;
  {
    const FileSizeLimit limit(first.size() + 50);
    appended = safefiles::AppendToPrivateFile(path, second, reason);
  }
  EXPECT_FALSE(appended);
  EXPECT_EQ(reason, wxString::Format("only 50 of %zu bytes could be written; the disk may be full",
                                     second.size()));
  EXPECT_EQ(ReadBytes(path), first);
  ASSERT_TRUE(safefiles::AppendToPrivateFile(path, third, reason)) << reason;
  EXPECT_EQ(ReadBytes(path), first + third);

  // Nothing fits at all: the write fails with the system's reason and leaves the file alone.
  {
    const FileSizeLimit limit(first.size() + third.size());
    appended = safefiles::AppendToPrivateFile(path, second, reason);
  }
  EXPECT_FALSE(appended);
  EXPECT_EQ(reason, safefiles::SystemReason(EFBIG));
  EXPECT_EQ(ReadBytes(path), first + third);
  wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
}

// A loader that died in the middle of its line (power cut) left it without an end.
TEST(SafeFilesTest, ALineLeftUnfinishedIsEndedBeforeTheNext) {
  const wxString folder = TestFolder();
  const wxString path = folder + "/history.jsonl";
  std::ofstream(path.fn_str(), std::ios::binary) << "{\"run\":1}\n{\"run\":2,\"mod";
  wxString reason;
  ASSERT_TRUE(safefiles::AppendToPrivateFile(path, "{\"run\":3}\n", reason)) << reason;
  EXPECT_EQ(ReadBytes(path), "{\"run\":1}\n{\"run\":2,\"mod\n{\"run\":3}\n");
  wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
}

}  // namespace
