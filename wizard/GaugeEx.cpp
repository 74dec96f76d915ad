// Phased progress bar with its own glide timer.
#include "wizard/GaugeEx.h"

wxGaugeEx::wxGaugeEx(wxWindow* parent, wxWindowID id, int range, const wxPoint& pos,
                     const wxSize& size, long style, const wxValidator& validator,
                     const wxString& name)
    : wxGauge(parent, id, range, pos, size, style, validator, name) {}

void wxGaugeEx::SetPhases(const double* weights, int count) {
  if (m_scale.SetPhases(weights, count)) SetPhase(0);
}

void wxGaugeEx::SetPhase(int index) {
  if (m_scale.SetPhase(index)) SetValue(0);
}

void wxGaugeEx::SetValue(int percent) {
  if (wxTimer::IsRunning()) {
    wxTimer::Stop();
    m_duration = 0;
  }
  wxGauge::SetValue(m_scale.Position(percent));
}

void wxGaugeEx::AnimateTo(int percent, int milliseconds) {
  // A glide of no time is a plain set; a timer started for it would tick without end.
  if (milliseconds <= 0) {
    SetValue(percent);
    return;
  }
  if (wxTimer::IsRunning()) wxTimer::Stop();
  m_duration = milliseconds;
  m_from = GetValue();
  m_to = m_scale.Position(percent);
  m_stopwatch.Start(0);
  wxTimer::Start(kTickMs, wxTIMER_CONTINUOUS);
}

void wxGaugeEx::Notify() {
  if (m_duration == 0) return;
  const long elapsed = m_stopwatch.Time();
  wxGauge::SetValue(GlidePosition(m_from, m_to, elapsed, m_duration));
  if (elapsed >= m_duration) {
    wxTimer::Stop();
    m_duration = 0;
  }
}
