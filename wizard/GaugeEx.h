// Progress bar of the working steps: one bar of 0..1000 over a job of weighted phases,
// driven by percentages of the current phase, with timed glides for phases that give no
// feedback of their own.
#pragma once

#include <wx/gauge.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>

#include "wizard/GaugeScale.h"

class wxGaugeEx : public wxGauge, public wxTimer {
 public:
  static constexpr int kTickMs = 100;  // animation step

  // range must be CGaugeScale::kRange; the gauge starts with one phase of weight 1.0.
  wxGaugeEx(wxWindow* parent, wxWindowID id, int range, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize, long style = wxGA_HORIZONTAL,
            const wxValidator& validator = wxDefaultValidator,
            const wxString& name = wxASCII_STR(wxGaugeNameStr));

  // GUI thread only (a worker goes through its step's bridge). The table is copied.
  void SetPhases(const double* weights, int count);
  // An index outside the table changes nothing, not even a running glide.
  void SetPhase(int index);

  // GUI thread only. A percentage of the current phase; negative fills the bar. Stops a glide.
  void SetValue(int percent) override;
  // GUI thread only. Glides from the current position to percent of the current phase.
  void AnimateTo(int percent, int milliseconds);
  // One animation tick.
  void Notify() override;

  int GetPhase() const { return m_scale.Phase(); }
  int GetPhaseBase() const { return m_scale.Base(); }
  bool IsAnimating() const { return m_duration != 0; }

 private:
  CGaugeScale m_scale;
  wxStopWatch m_stopwatch;
  int m_duration = 0;  // ms, 0 = no glide
  int m_from = 0;
  int m_to = 0;
};
