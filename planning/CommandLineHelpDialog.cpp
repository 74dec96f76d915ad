// The "Command Line Options" dialog and the command line's error box.
#include "planning/CommandLineHelpDialog.h"

#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "planning/CommandLineHelp.h"

namespace {
constexpr int kBorder = 5;
// About the widest line a message box shows within a small screen.
constexpr size_t kErrorLineChars = 100;
}  // namespace

// Stacks the shortened problem line (when given), the translated heading, a two-column grid of
// option and translated description, and an OK button; SetSizerAndFit then sizes the dialog to fit
// all of it.
CommandLineHelpDialog::CommandLineHelpDialog(wxWindow* parent, const wxString& problem)
    : wxDialog(parent, wxID_ANY, _("Command Line Options")) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  if (!problem.empty()) {
    sizer->Add(new wxStaticText(this, wxID_ANY, ShortenLongLines(problem, kErrorLineChars)), 0,
               wxALL, kBorder);
  }
  sizer->Add(new wxStaticText(this, wxID_ANY, wxGetTranslation(kCommandLineHelpHeading)), 0, wxALL,
             kBorder);
  auto* grid = new wxFlexGridSizer(2);
  // ListedOptions drops the rows marked as not listed; only the name and argument are shown here,
  // without the alias or the details.
  for (const OptionText& option : ListedOptions(kCommandLineOptions, kCommandLineOptionCount)) {
    grid->Add(new wxStaticText(this, wxID_ANY, OptionColumn(option, false)), 0, wxALL, kBorder);
    grid->Add(new wxStaticText(this, wxID_ANY, wxGetTranslation(option.description)), 0, wxALL,
              kBorder);
  }
  sizer->Add(grid, 0, wxALL, kBorder);
  sizer->Add(new wxButton(this, wxID_OK, _("OK")), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, kBorder);
  SetSizerAndFit(sizer);
}

// The dialog has no parent and lives on the stack; ShowModal returns only once the user closes it.
void ShowCommandLineHelp(const wxString& problem) {
  CommandLineHelpDialog dialog(nullptr, problem);
  dialog.ShowModal();
}

void ShowCommandLineError(const wxString& message) {
  wxMessageBox(ShortenLongLines(message, kErrorLineChars), _("Error"), wxOK | wxICON_ERROR);
}

wxString ShortenLongLines(const wxString& text, size_t maxChars) {
  const wxString ellipsis = wxString::FromUTF8("\xE2\x80\xA6");
  // Passing '\0' as the escape character turns escaping off, so backslashes in paths survive the
  // split and the join unchanged.
  wxArrayString lines = wxSplit(text, '\n', '\0');
  for (wxString& line : lines) {
    if (line.length() <= maxChars) continue;
    // With maxChars 100, head is 49 and the tail is 50, so with the one-character ellipsis the
    // line comes to exactly 100.
    const size_t head = (maxChars - 1) / 2;
    line = line.Left(head) + ellipsis + line.Right(maxChars - 1 - head);
  }
  return wxJoin(lines, '\n', '\0');
}
