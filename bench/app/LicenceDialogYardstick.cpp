// The second yardstick for the loader's start-up: a wxWidgets program that only shows the
// window the loader opens with, built from the toolkit alone: a dialog of the same size and
// style holding an HTML view with the built-in licence and two buttons. What the loader takes
// beyond this program is its own start-up; what this program takes beyond an empty dialog is
// the toolkit's price for that window.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/html/htmlwin.h>
#include <wx/sizer.h>

#include "data/BuiltinData.h"

namespace {

class LicenceDialogApp : public wxApp {
 public:
  bool OnInit() override {
    auto* dialog = new wxDialog(nullptr, wxID_ANY, "License Agreement", wxDefaultPosition,
                                wxDefaultSize,
                                wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* html = new wxHtmlWindow(dialog, wxID_ANY, wxDefaultPosition,
                                  dialog->ConvertDialogToPixels(wxSize(320, 200)),
                                  wxHW_SCROLLBAR_AUTO | wxSUNKEN_BORDER);
    sizer->Add(html, 1, wxALL | wxEXPAND, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(dialog, wxID_OK, "I Agree"), 1, wxALL, 5);
    auto* disagree = new wxButton(dialog, wxID_CANCEL, "I Disagree");
    buttons->Add(disagree, 1, wxALL, 5);
    disagree->SetDefault();
    sizer->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    dialog->SetSizerAndFit(sizer);
    dialog->Centre(wxBOTH);
    const BuiltinBlob page = GetBuiltin(BuiltinId::licence);
    html->SetPage(wxString::FromUTF8(reinterpret_cast<const char*>(page.data), page.size));
    html->SetFocus();
    // Modal, as the loader shows it; the benchmark ends the program while it is up.
    dialog->ShowModal();
    dialog->Destroy();
    return false;
  }
};

}  // namespace

wxIMPLEMENT_APP(LicenceDialogApp);
