// Saving the unit's user settings before a main firmware load and restoring them after.
#include "settings/UnitSettings.h"

#include <wx/log.h>

#include <algorithm>

#include "serial/ComPort.h"
#include "settings/SettingsTable.h"

namespace {

// All groups in one write, so the unit streams everything back without pauses between
// exchanges. Source10 and Terminal hold nothing the loader restores, but the unit is
// asked for them as well.
const char kGroupQueries[] =
    "Main?\rZone2?\rZone3?\rZone4?\rSource1?\rSource2?\rSource3?\rSource4?\rSource5?\r"
    "Source6?\rSource7?\rSource8?\rSource9?\rSource10?\rPreset1?\rPreset2?\rPreset3?\r"
    "Preset4?\rPreset5?\rAudyssey?\rDirac?\rTuner?\riPod?\rTerminal?\r";

// Main firmware before this version reports the tenth source's video format in a form
// the newer firmware does not take.
const char kFirstVersionWithSource10Video[] = "v1.37";

// The room-correction store accepts writes only after this, once per key.
const char kAudysseyUnlock[] = "Audyssey.Upgrade=Yes";

const char* const kBackSpeakerGroups[] = {"Main",    "Preset1", "Preset2", "Preset3",
                                          "Preset4", "Preset5", "Audyssey"};

wxString ValueOf(const SettingsMap& map, const wxString& key) {
  const auto it = map.find(key);
  return it == map.end() ? wxString() : it->second;
}

}  // namespace

bool CodeOrder::operator()(const wxString& a, const wxString& b) const {
  return std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(),
      [](const wxUniChar& x, const wxUniChar& y) { return x.GetValue() < y.GetValue(); });
}

CUnitSettings::CUnitSettings() { Reset(); }

CUnitSettings::~CUnitSettings() = default;

void CUnitSettings::Reset() {
  m_values.clear();
  m_extra.clear();
  for (const SettingDefault& row : SettingsTable()) m_values[row.key] = row.value;
}

void CUnitSettings::Retrieve(CComPort& port, const wxString& unitMainVersion, int dspChoice,
                             bool logSettings) {
  wxLogMessage("retrieve current user settings");
  port.SendCommand(kGroupQueries, true, true);
  wxString line;
  while (port.ReadLine(line, kGroupLineTimeoutMs, kLineGraceMs))
    StoreLine(ConvertLine(line, unitMainVersion, dspChoice), logSettings);
  ConvertBackSpeakers();
}

wxString CUnitSettings::ConvertLine(const wxString& line, const wxString& unitMainVersion,
                                    int dspChoice) {
  const wxString group = line.BeforeFirst('.');
  const wxString name = line.AfterFirst('.').BeforeFirst('=');
  wxString converted = line;
  if (group == "Source10" && name == "VideoFormat" &&
      CodeOrder()(unitMainVersion, kFirstVersionWithSource10Video))
    converted = "Source10.VideoFormat=Tuner";
  if (dspChoice > 0 && group == "Audyssey") converted = "Audyssey." + name + "=Unknown";
  return converted;
}

void CUnitSettings::StoreLine(const wxString& line, bool logSettings) {
  if (line.StartsWith("=")) return;
  const bool hasValue = line.Find('=') != wxNOT_FOUND;
  const wxString key = line.BeforeFirst('=');
  const wxString value = hasValue ? line.AfterFirst('=') : line;

  const auto it = m_values.find(key);
  if (it == m_values.end()) {
    if (logSettings) wxLogMessage("%s", line);
    m_extra[key] = value;
  } else if (it->second != value) {
    if (logSettings) wxLogMessage("%s", line);
    it->second = value;
  }
}

void CUnitSettings::ConvertBackSpeakers() {
  for (const char* group : kBackSpeakerGroups) {
    const wxString prefix = wxString(group) + ".Speaker.Back.";
    const wxString c1 = ValueOf(m_extra, prefix + "Config1");
    const wxString c2 = ValueOf(m_extra, prefix + "Config2");
    if (c1.empty() || c2.empty()) continue;

    wxString config;
    wxString mode;
    if (wxString(group) == "Audyssey" && (c1 == "Unknown" || c2 == "Unknown")) {
      config = "Unknown";
      mode = "Unknown";
    } else {
      config = c1 == "0" ? wxString("Off") : c2;
      mode = c1 == "1" ? "Mono" : "Stereo";
    }
    m_values[prefix + "Config"] = config;
    m_values[prefix + "Mode"] = mode;
  }
}

bool CUnitSettings::Restore(CComPort& port, const SettingsProgress& progress, bool logSettings) {
  wxLogMessage("restore user settings");
  const size_t count = m_values.size();
  size_t index = 0;
  for (const auto& [key, value] : m_values) {
    ++index;
    if (progress) progress(static_cast<int>(index * 100 / count));

    int timeoutMs = kConfirmTimeoutMs;
    bool sent = true;
    if (key.StartsWith("Audyssey.")) {
      sent = port.SendCommand(kAudysseyUnlock, true, true);
      timeoutMs = kAudysseyConfirmTimeoutMs;
    }
    const wxString command = key + "=" + value;
    // A port that takes no more bytes has lost the unit; waiting out every remaining
    // confirmation would only stall the step and end in a false "complete".
    if (!sent || !port.SendCommand(command, true, true)) {
      wxLogMessage("restore user settings failed: cannot write to the port");
      return false;
    }
    // The unit repeats the key with its new value; table keys hold no pattern syntax
    // beyond the dot, which also matches itself.
    if (!port.WaitForMatch(key, true, timeoutMs) && logSettings) wxLogMessage("%s", command);
  }
  wxLogMessage("restore user settings complete");
  return true;
}
