// The licence agreement shown before the wizard: an HTML page with "I Agree" and
// "I Disagree".
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/html/htmlwin.h>

#include "data/BuiltinData.h"

class LicenseDialog : public wxDialog {
 public:
  // The buttons end the modal loop through their standard ids: "I Agree" with wxID_OK,
  // "I Disagree" (the default button, so Enter declines), Escape and the close box with
  // wxID_CANCEL.
  LicenseDialog(wxWindow* parent, wxWindowID id);

  wxHtmlWindow* m_htmlWindow;
  wxButton* m_agreeButton;
  wxButton* m_disagreeButton;
};

// The built-in licence document in the language of the loader's catalogue, English when the
// language has none.
BuiltinBlob LicenceText();

// Start-up: shows the built-in licence document modally; true when the user agreed.
bool AgreeToLicense();
