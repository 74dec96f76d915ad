// The label-and-gauge panel of the working steps (welcome, detection, programmers): a
// heading for messages, a centred status line and the phased progress bar.
#pragma once

#include <wx/panel.h>
#include <wx/stattext.h>

#include "wizard/GaugeEx.h"

class SimplePanel : public wxPanel {
 public:
  SimplePanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize);

  // How a working step starts: label set to text, label and gauge shown, laid out.
  void ShowWorking(const wxString& text);

  // All three start hidden; a step shows the ones it uses, then lays the panel out.
  wxStaticText* m_label;  // the line a working step updates
  wxGaugeEx* m_gauge;     // range 1000, one phase of weight 1.0
  wxStaticText* m_heading;
  // Beside the gauge: the time a transfer still needs; empty when none runs.
  wxStaticText* m_timeLeft;
};
