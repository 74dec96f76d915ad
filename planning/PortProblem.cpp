// The not-found step's explanations of ports that could not be used.
#include "planning/PortProblem.h"

#include <wx/intl.h>
#include <wx/utils.h>

namespace {

// Joins the names with ", " between them and nothing before the first, so {"COM3", "COM4"} gives
// "COM3, COM4" and an empty array gives an empty string.
wxString PortList(const wxArrayString& ports) {
  wxString list;
  for (const wxString& port : ports) list << (list.empty() ? "" : ", ") << port;
  return list;
}

// Picks one translated advice text by the error kind, then fills in its placeholders from the
// failure, its status and userName; kNone and kOther leave the text empty, and
// DescribePortFailures then drops it.
wxString FixFor(const PortFailure& failure, const wxArrayString& existingPorts,
                const wxString& userName) {
  const PortOpenStatus& status = failure.status;
  wxString text;
  switch (status.error) {
    case PortOpenError::kPermission:
      // Without a known owning group there is no command to give, so the advice only names the
      // port.
      if (status.deviceGroup.empty()) {
        text = wxGetTranslation(
            "Your user may not open <PORT>. Ask the administrator for access to the device.");
      } else {
        text = wxGetTranslation(
            "Your user must be in the group \"<GROUP>\" that owns the serial device. Add it "
            "with this command, then log out and log in again (the new group applies from the "
            "next login):\n    sudo usermod -a -G <GROUP> <USER>");
      }
      break;
    case PortOpenError::kBusy:
      // A named server is checked before any holder process, so the busy text for a network port
      // never names a local process.
      if (!status.server.empty()) {
        text = wxGetTranslation(
            "The server <SERVER> has another client on this port, and serves one at a time. "
            "Close the other program's connection (or the other loader), then press Previous "
            "to try again.");
      } else if (status.holderPid > 0 && !status.holderName.empty()) {
        // Both the holder's name and its pid are known here; with only a pid the next branch
        // leaves the name out.
        text = wxGetTranslation(
            "<PORT> is in use by the program \"<PROGRAM>\" (process <PID>). Close that "
            "program, then press Previous to try again.");
      } else if (status.holderPid > 0) {
        text = wxGetTranslation(
            "<PORT> is in use by process <PID>. Close the program that holds it, then press "
            "Previous to try again.");
      } else {
        text = wxGetTranslation(
            "<PORT> is in use by another program. Close it, then press Previous to try again.");
      }
      break;
    case PortOpenError::kMissing:
      text = wxGetTranslation(
          "<PORT> does not exist: the USB serial adapter is unplugged or the port name is "
          "wrong.");
      // The missing-port advice goes on to list the ports that do exist, so the user can pick a
      // right name; with none found it says that instead.
      text << " "
           << (existingPorts.empty()
                   ? wxGetTranslation("No serial ports were found on this computer.")
                   : wxGetTranslation("The serial ports of this computer are: ") +
                         PortList(existingPorts) + ".");
      break;
    case PortOpenError::kNotSerial:
      text = wxGetTranslation("<PORT> is not a serial port. Please choose a serial port.");
      break;
    case PortOpenError::kBadAddress:
      text = wxGetTranslation(
          "<PORT> is no network port address. Write it as rfc2217://host:port, for example "
          "rfc2217://bench-pc:3333, or rfc2217://[IPv6 address]:port.");
      break;
    case PortOpenError::kHostUnknown:
      text = wxGetTranslation(
          "The name of the server in <PORT> is not known on this network. Check its spelling, "
          "or use the server's IP address.");
      break;
    case PortOpenError::kRefused:
      text = wxGetTranslation(
          "Nothing on <SERVER> accepts connections on that port. Check that the serial port "
          "server (ser2net) runs there, that its configuration serves this port number, and "
          "that no firewall blocks it.");
      break;
    case PortOpenError::kNoAnswer:
      text = wxGetTranslation(
          "<SERVER> does not answer. Check that the computer is switched on and on the "
          "network, that the address is right, and that no firewall drops the connection.");
      break;
    case PortOpenError::kNotRfc2217:
      text = wxGetTranslation(
          "<SERVER> answered, but not as a network serial port with RFC 2217. In ser2net's "
          "configuration the port's accepter must be telnet(rfc2217),tcp,<port number>; a "
          "plain tcp or telnet accepter does not carry the baud rate and the break.");
      break;
    // These kinds get no advice of their own; only the "Could not open" line describes them.
    case PortOpenError::kNone:
    case PortOpenError::kOther:
      break;
  }
  // Every placeholder is replaced in every text, even where it does not appear, since Replace
  // changes nothing when the marker is absent; one list of replacements serves all the cases.
  text.Replace("<PORT>", failure.port);
  text.Replace("<SERVER>", status.server);
  text.Replace("<GROUP>", status.deviceGroup);
  text.Replace("<USER>", userName);
  text.Replace("<PROGRAM>", status.holderName);
  // The pid is formatted even when it is zero or less, but only the texts chosen after checking
  // holderPid > 0 contain <PID>, so such a value never shows.
  text.Replace("<PID>", wxString::Format("%d", int(status.holderPid)));
  return text;
}

}  // namespace

// All "Could not open" lines come first and the distinct fixes after them, so every port is listed
// before the advice; two ports denied for the same group give two lines but one fix.
wxString DescribePortFailures(const std::vector<PortFailure>& failures,
                              const wxArrayString& existingPorts, const wxString& userName) {
  wxString what;
  wxArrayString fixes;
  for (const PortFailure& failure : failures) {
    wxString line = wxGetTranslation("Could not open <PORT>: <REASON>.");
    line.Replace("<PORT>", failure.port);
    line.Replace("<REASON>", failure.status.Describe());
    what << line << "\n";
    // The same advice for several ports (every ttyS denied, say) is given once.
    const wxString fix = FixFor(failure, existingPorts, userName);
    // Index compares whole texts, so two busy ports keep two fixes because each names its own
    // port.
    if (!fix.empty() && fixes.Index(fix) == wxNOT_FOUND) fixes.Add(fix);
  }
  // A blank line sets each fix apart from the lines above it.
  for (const wxString& fix : fixes) what << "\n" << fix << "\n";
  return what;
}

wxString NoPortsText() {
  return wxGetTranslation(
      "No serial ports were found on this computer. Plug in the USB serial adapter, then "
      "press Previous to look again.\n");
}

wxString LostContactText(const wxString& port) {
  wxString text = wxGetTranslation(
      "Lost contact with the unit on <PORT> while reading its versions. Check that the cable "
      "is still connected and the unit switched on.\n");
  text.Replace("<PORT>", port);
  return text;
}

wxString CurrentUserName() {
  const wxString name = wxGetUserId();
  // When no login name is found, the literal "$USER" goes into the usermod command, where a shell
  // expands it to the name.
  return name.empty() ? wxString("$USER") : name;
}
