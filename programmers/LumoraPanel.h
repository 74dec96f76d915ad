// The Lumora card step's panel: the card's status history, the one button that starts the
// upgrade and then cancels it, and a percent gauge for the card's install steps.
#pragma once

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include <atomic>

class LumoraPanel : public wxPanel {
 public:
  static constexpr int kGaugeRange = 100;  // percent

  LumoraPanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize);

  wxGauge* m_gauge;  // hidden at first
  wxButton* m_startButton;
  wxStaticText* m_text;  // hidden at first
  // Set by a press (GUI thread), read and cleared by the step's worker.
  std::atomic<bool> m_buttonPressed{false};

 private:
  // Disables the button, so one press counts once, and records the press.
  void OnStart(wxCommandEvent& event);
};
