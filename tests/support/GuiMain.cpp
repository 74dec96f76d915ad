// Entry point of the GUI tests: a real toolkit application (display, event loop, timers)
// without a main loop of its own; the tests pump events through testsupport::PumpUntil.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

#include "support/PrivateLockDir.h"
#include "support/PrivateTempDir.h"

namespace {

class GuiTestApp : public wxApp {
 public:
  bool OnInit() override {
    // Assertions and errors must fail a test, not open a box nobody answers.
    wxLog::SetActiveTarget(new wxLogStderr);
    return true;
  }
  void OnAssertFailure(const wxChar* file, int line, const wxChar* func, const wxChar* cond,
                       const wxChar* msg) override {
    ADD_FAILURE() << "wx assertion " << wxString(cond) << " (" << wxString(msg) << ") in "
                  << wxString(func) << " at " << wxString(file) << ":" << line;
  }
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(GuiTestApp);

int main(int argc, char** argv) {
  const testsupport::PrivateTempDir temp;
  testing::InitGoogleTest(&argc, argv);
  testsupport::UsePrivateLockDir();
  if (!wxEntryStart(argc, argv)) return 2;
  if (!wxTheApp->CallOnInit()) return 2;
  int result;
  {
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    result = RUN_ALL_TESTS();
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
