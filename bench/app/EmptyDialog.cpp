// The yardstick for the loader's start-up: a wxWidgets program that only opens an empty
// dialog, built with the same toolkit and flags. The benchmark that starts it ends it.
#include <wx/app.h>
#include <wx/dialog.h>

namespace {

class EmptyDialogApp : public wxApp {
 public:
  bool OnInit() override {
    auto* dialog = new wxDialog(nullptr, wxID_ANY, "Empty Dialog");
    SetTopWindow(dialog);
    dialog->Show();
    return true;
  }
};

}  // namespace

wxIMPLEMENT_APP(EmptyDialogApp);
