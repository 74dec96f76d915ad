// The port step's panel: what to connect and where, and the choice of "Auto Detect" or
// one of the system's serial ports, each with what the system says it is. The list is
// read again while the panel is shown, so an adapter plugged in meanwhile appears. Beside
// it a network port can be typed (rfc2217://host:port), or picked from those used before.
#pragma once

#include <wx/arrstr.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <functional>

class ComPortPanel : public wxPanel {
 public:
  // The ports to offer after "Auto Detect", in order; called on the GUI thread.
  using PortLister = std::function<wxArrayString()>;

  // preselect: a port to choose at once (added to the list when the system does not list
  // it; a network port goes into the address field); empty chooses "Auto Detect".
  // networkPorts: the addresses the field offers, the latest first.
  ComPortPanel(wxWindow* parent, const wxString& instructions, PortLister lister,
               const wxString& preselect = wxString(),
               const wxArrayString& networkPorts = wxArrayString());

  // The typed network port when there is one; otherwise empty for "Auto Detect", or the
  // chosen port's path (without its description).
  wxString GetPortName() const;
  // Reads the list again; the chosen port stays chosen while it is listed.
  void RefreshPorts();

  // How often the list is read again while the panel is shown.
  static constexpr int kRefreshMs = 1500;

  wxStaticText* m_text;
  wxChoice* m_choice;
  wxStaticText* m_noPorts;  // shown while the system lists no port
  wxComboBox* m_network;    // a network port, typed or picked

 private:
  void SetPorts(const wxArrayString& paths, const wxString& chosen);

  PortLister m_lister;
  wxString m_extraPort;   // the preselected port the system does not list
  wxArrayString m_paths;  // the port of each item after "Auto Detect"
  wxTimer m_timer;
};
