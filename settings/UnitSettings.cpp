// Saving the unit's user settings before a main firmware load and restoring them after.
#include "settings/UnitSettings.h"

#include <wx/log.h>
#include <wx/regex.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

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

bool CUnitSettings::Retrieve(CComPort& port, const wxString& unitMainVersion, int dspChoice,
                             bool logSettings, const std::function<bool()>& stop) {
  wxLogMessage("retrieve current user settings");
  port.SendCommand(kGroupQueries, true, true);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_retrieveLimitMs);
  size_t lines = 0;
  bool ended = true;
  wxString line;
  while (port.ReadLine(line, kGroupLineTimeoutMs, kLineGraceMs)) {
    StoreLine(ConvertLine(line, unitMainVersion, dspChoice), logSettings);
    if (stop && stop()) {
      ended = false;
      break;
    }
    if (++lines >= kRetrieveMaxLines || std::chrono::steady_clock::now() >= deadline) {
      wxLogMessage("retrieve user settings failed: the unit was still sending after %zu lines", lines);
      ended = false;
      break;
    }
  }
  ConvertBackSpeakers();
  return ended;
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

SettingsRestoreOutcome CUnitSettings::Restore(CComPort& port, const SettingsProgress& progress,
                                              bool logSettings) const {
  return RestoreValues(port, m_values, progress, logSettings);
}

SettingsRestoreOutcome CUnitSettings::RestoreValues(CComPort& port, const SettingsMap& values,
                                                    const SettingsProgress& progress,
                                                    bool logSettings) {
  wxLogMessage("restore user settings");
  SettingsRestoreOutcome outcome;
  outcome.total = values.size();
  // The unit repeats each key with its new value. One that repeats it only after the next
  // setting went out (a busy unit, or a busy PC) has still taken it: such late lines are
  // credited to the keys still waiting, so only settings the unit never confirmed count.
  std::vector<std::unique_ptr<wxRegEx>> waiting;
  size_t confirmed = 0;
  const auto creditLate = [&](const wxString& line) {
    for (auto it = waiting.begin(); it != waiting.end(); ++it) {
      if ((*it)->Matches(line)) {
        waiting.erase(it);
        ++confirmed;
        return;
      }
    }
  };
  size_t index = 0;
  for (const auto& [key, value] : values) {
    ++index;
    if (progress) progress(static_cast<int>(index * 100 / outcome.total));

    int timeoutMs = kConfirmTimeoutMs;
    bool sent = true;
    if (key.StartsWith("Audyssey.")) {
      sent = port.SendCommand(kAudysseyUnlock, true, true);
      timeoutMs = kAudysseyConfirmTimeoutMs;
    }
    const wxString command = key + "=" + value;
    // A port that takes no more bytes has lost the unit; waiting out every remaining
    // confirmation would only stall the step.
    if (!sent || !port.SendCommand(command, true, true)) {
      wxLogMessage("restore user settings failed: cannot write to the port");
      break;
    }
    // The key is the pattern: table keys hold no pattern syntax beyond the dot, which also
    // matches itself. Every line gets the full time-out, as with any wait for a match.
    auto pattern = std::make_unique<wxRegEx>(key, wxRE_EXTENDED | wxRE_NOSUB | wxRE_ICASE);
    bool matched = false;
    wxString line;
    while (port.ReadLine(line, timeoutMs, kLineGraceMs)) {
      if (pattern->Matches(line)) {
        matched = true;
        break;
      }
      creditLate(line);
    }
    if (matched) {
      ++confirmed;
    } else {
      if (logSettings) wxLogMessage("%s", command);
      waiting.push_back(std::move(pattern));
    }
  }
  wxString line;
  while (!waiting.empty() && port.ReadLine(line, kLateConfirmTimeoutMs, kLineGraceMs))
    creditLate(line);

  outcome.unconfirmed = outcome.total - confirmed;
  if (outcome.Complete()) {
    wxLogMessage("restore user settings complete");
  } else {
    wxLogMessage("restore user settings incomplete: %zu of %zu settings not confirmed",
                 outcome.unconfirmed, outcome.total);
  }
  return outcome;
}
