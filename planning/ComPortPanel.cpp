// Layout of the port step's panel and its port list.
#include "planning/ComPortPanel.h"

#include <wx/intl.h>
#include <wx/sizer.h>

#include "planning/PortList.h"
#include "serial/Rfc2217Device.h"

namespace {
constexpr int kBorder = 5;  // pixels around each control
// "Auto Detect" is always the choice's first item, so item i + 1 shows m_paths[i]; GetPortName and
// SetPorts both rely on this offset of one.
constexpr int kAutoDetectItem = 0;
}  // namespace

// The port list is read once here, before the timer starts, so the choice is filled when the panel
// first appears; m_extraPort must be set before that first SetPorts so an unlisted preselected
// port becomes an item.
ComPortPanel::ComPortPanel(wxWindow* parent, const wxString& instructions, PortLister lister,
                           const wxString& preselect, const wxArrayString& networkPorts)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL),
      m_lister(std::move(lister)),
      m_timer(this) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  m_text = new wxStaticText(this, wxID_ANY, instructions);
  // The panel fills the dialog's content slot, inside two borders on each side.
  m_text->Wrap(parent->GetClientSize().GetWidth() - 4 * kBorder);
  // The instructions and the stretch spacer below both have proportion 1, so they share any extra
  // height equally.
  sizer->Add(m_text, 1, wxALL | wxEXPAND, kBorder);

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, wxID_ANY, wxGetTranslation("COM Port")), 0,
           wxALL | wxALIGN_CENTER_VERTICAL, kBorder);
  m_choice = new wxChoice(this, wxID_ANY);
  row->Add(m_choice, 0, wxALL | wxALIGN_CENTER_VERTICAL, kBorder);
  sizer->Add(row, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, kBorder);
  auto* networkRow = new wxBoxSizer(wxHORIZONTAL);
  networkRow->Add(new wxStaticText(this, wxID_ANY, wxGetTranslation("or network port")), 0,
                  wxALL | wxALIGN_CENTER_VERTICAL, kBorder);
  // A preselected network address goes only into the address field; localPreselect is then empty
  // and the choice starts on "Auto Detect".
  const bool networkPreselect = IsNetworkPortName(preselect);
  m_network = new wxComboBox(this, wxID_ANY, networkPreselect ? preselect : wxString(),
                             wxDefaultPosition, wxDefaultSize, networkPorts, wxCB_DROPDOWN);
  m_network->SetHint("rfc2217://host:port");
  networkRow->Add(m_network, 1, wxALL | wxALIGN_CENTER_VERTICAL, kBorder);
  sizer->Add(networkRow, 0, wxALL | wxEXPAND, kBorder);
  m_noPorts = new wxStaticText(this, wxID_ANY,
                               wxGetTranslation("No serial ports were found on this computer"));
  sizer->Add(m_noPorts, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, kBorder);
  sizer->AddStretchSpacer(1);

  wxArrayString paths = m_lister();
  const wxString localPreselect = networkPreselect ? wxString() : preselect;
  // The unlisted preselected port is remembered so that each later rebuild, which starts from the
  // lister's output, appends it again after the system's ports.
  if (!localPreselect.empty() && paths.Index(localPreselect) == wxNOT_FOUND) {
    m_extraPort = localPreselect;
  }
  SetPorts(paths, localPreselect);

  SetSizer(sizer);
  // Fit sizes the panel to its controls, and SetSizeHints makes that size the panel's minimum.
  sizer->Fit(this);
  sizer->SetSizeHints(this);

  // The timer is owned by this panel, so its events reach this handler every kRefreshMs (1500 ms)
  // while it runs.
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { RefreshPorts(); });
  m_timer.Start(kRefreshMs);
}

wxString ComPortPanel::GetPortName() const {
  // A typed address wins even when a serial port is also chosen; spaces at both ends are dropped,
  // so a field of blanks counts as empty.
  const wxString typed = m_network->GetValue().Strip(wxString::both);
  if (!typed.empty()) return typed;
  const int selection = m_choice->GetSelection();
  // Example: m_paths {"/dev/ttyS0", "/dev/ttyUSB0"} with selection 2 gives m_paths[1],
  // "/dev/ttyUSB0"; no selection gives empty, the same as "Auto Detect".
  return selection == kAutoDetectItem || selection == wxNOT_FOUND ? wxString()
                                                                  : m_paths[selection - 1];
}

void ComPortPanel::RefreshPorts() {
  wxArrayString paths = m_lister();
  // The extra port is appended before comparing because m_paths holds it too; an unchanged list
  // then compares equal and the choice is not rebuilt, so the user's selection is left alone.
  if (!m_extraPort.empty() && paths.Index(m_extraPort) == wxNOT_FOUND) paths.Add(m_extraPort);
  if (paths == m_paths) return;
  // When an address is typed, GetPortName returns it, it is not in m_paths, and the rebuilt choice
  // falls back to "Auto Detect"; the typed address still decides the port.
  SetPorts(paths, GetPortName());
}

void ComPortPanel::SetPorts(const wxArrayString& paths, const wxString& chosen) {
  m_paths = paths;
  // From the constructor the extra port is not yet in paths and is appended here; from
  // RefreshPorts it already is, and the Index check keeps it from appearing twice.
  if (!m_extraPort.empty() && m_paths.Index(m_extraPort) == wxNOT_FOUND) m_paths.Add(m_extraPort);
  m_choice->Clear();
  m_choice->Append(wxGetTranslation("Auto Detect"));
  for (const wxString& path : m_paths) m_choice->Append(PortLabel(path));
  // A chosen port the system no longer lists leaves the choice on "Auto Detect".
  const int index = chosen.empty() ? wxNOT_FOUND : m_paths.Index(chosen);
  m_choice->SetSelection(index == wxNOT_FOUND ? kAutoDetectItem : index + 1);
  // Only the system's own ports count; the preselected one may be a name that is wrong.
  m_noPorts->Show(m_paths.size() == (m_extraPort.empty() ? 0u : 1u));
  // New labels may be wider than the old ones; the choice's best size is recomputed so that Layout
  // gives it room.
  m_choice->InvalidateBestSize();
  Layout();
}
