// The start-up's log before the log window exists: every message reaches the file log at
// once, and the window later gets them all with their own levels and time stamps.
#include <gtest/gtest.h>
#include <wx/log.h>

#include <vector>

#include "app/EarlyLog.h"

namespace {

// Keeps what it is given.
class RecordingLog : public wxLog {
 public:
  struct Entry {
    wxLogLevel level;
    wxString msg;
    wxLongLong_t timestampMs;
  };
  std::vector<Entry> entries;

 protected:
  void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override {
    entries.push_back({level, msg, info.timestampMS});
  }
};

TEST(EarlyLogTest, PassesEachMessageOnAtOnceAndReplaysThemAllLater) {
  RecordingLog file, window;
  auto* early = new wxEarlyLog(&file);
  wxLog* previous = wxLog::SetActiveTarget(early);
  wxLogMessage("program start: %s", "/usr/bin/loader");
  wxLogWarning("a warning");
  ASSERT_EQ(file.entries.size(), 2u);
  EXPECT_EQ(file.entries[0].msg, "program start: /usr/bin/loader");

  wxLog::SetActiveTarget(&file);
  early->Replay(window);
  ASSERT_EQ(window.entries.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(window.entries[i].level, file.entries[i].level);
    EXPECT_EQ(window.entries[i].msg, file.entries[i].msg);
    EXPECT_EQ(window.entries[i].timestampMs, file.entries[i].timestampMs);
  }
  EXPECT_EQ(window.entries[1].level, wxLOG_Warning);
  EXPECT_EQ(file.entries.size(), 2u) << "the replay is for the window alone";

  // Another target now active (the log window) keeps its place when the early log goes.
  wxLog::SetActiveTarget(&window);
  delete early;
  EXPECT_EQ(wxLog::GetActiveTarget(), &window);
  wxLog::SetActiveTarget(previous);
}

// When the program ends before the log window was built, the toolkit clears the active
// target and deletes the early log: the file log must be left active, the toolkit's to
// delete, or it would never be deleted.
TEST(EarlyLogTest, GoingAwayHandsTheActivePlaceBackToTheFileLog) {
  RecordingLog file;
  wxLog* previous = wxLog::SetActiveTarget(new wxEarlyLog(&file));
  delete wxLog::SetActiveTarget(nullptr);
  EXPECT_EQ(wxLog::GetActiveTarget(), &file);
  wxLog::SetActiveTarget(previous);
}

}  // namespace
