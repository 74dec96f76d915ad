// Saving the unit's user settings before a main firmware load and restoring them after.
#include "settings/UnitSettings.h"

#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "serial/ComPort.h"
#include "serial/UnitProtocol.h"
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

// Asked once the settings stream fell silent: only a unit that has finished answers.
const char kAliveQuery[] = "Main.Model";

// What a line from the unit says about a setting sent to it: its key (in any case) with the
// value sent confirms it, with another value refuses it.
enum class Reply { kUnrelated, kConfirmed, kRefused };

Reply ReplyTo(const wxString& line, const wxString& key, const wxString& value) {
  const int equals = line.Find('=');
  if (equals == wxNOT_FOUND || !line.Left(equals).IsSameAs(key, false)) return Reply::kUnrelated;
  return line.Mid(equals + 1) == value ? Reply::kConfirmed : Reply::kRefused;
}

struct SentSetting {
  wxString key;
  wxString value;
};

// Hands each line to take until it returns true, no line comes within timeoutMs, or the
// wait reaches its bound; a unit that keeps talking cannot stretch it further.
void ReadLinesFor(CComPort& port, int timeoutMs, const std::function<bool(const wxString&)>& take) {
  const auto limit = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(CComPort::MatchWaitLimitMs(timeoutMs));
  wxString line;
  for (;;) {
    const auto leftMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            limit - std::chrono::steady_clock::now())
                            .count();
    if (leftMs <= 0) return;
    const CComPort::LineRead read = port.ReadTextLine(
        line, static_cast<int>(std::min<int64_t>(leftMs, timeoutMs)), CUnitSettings::kLineGraceMs);
    if (read == CComPort::LineRead::kTimedOut) return;
    if (read == CComPort::LineRead::kLine && take(line)) return;
  }
}

// Whether the unit, asked for its model, answers it with nothing before the answer but the
// echo of the question. A setting line (or anything else) first means the unit was still
// sending after a pause, or has started afresh: what came before is not its whole answer.
bool AnswersAtOnce(CComPort& port) {
  const wxString question = wxString(kAliveQuery) + "?";
  const wxString answer = (wxString(kAliveQuery) + "=").Lower();
  port.SendCommand(question, true, true);
  bool answered = false;
  bool other = false;
  ReadLinesFor(port, CUnitSettings::kAliveQueryTimeoutMs, [&](const wxString& line) {
    answered = line.Lower().StartsWith(answer);
    other = other || (!answered && !line.IsSameAs(question, false));
    return answered;
  });
  return answered && !other;
}

// Sends the group queries and hands each line of the unit's answer to take until the unit
// falls silent (kWhole, as far as the lines can tell), stop() turns true (kStopped) or the
// answer outruns the bounds (kEndless). lines counts the lines taken; partial holds what
// came of a line the silence cut.
SettingsRead ReadGroupAnswers(CComPort& port, int limitMs,
                              const std::function<void(const wxString&)>& take,
                              const std::function<bool()>& stop, size_t& lines, wxString& partial) {
  port.SendCommand(kGroupQueries, true, true);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  lines = 0;
  for (;;) {
    const CComPort::LineRead got =
        port.ReadTextLine(partial, CUnitSettings::kGroupLineTimeoutMs, CUnitSettings::kLineGraceMs);
    if (got == CComPort::LineRead::kTimedOut) return SettingsRead::kWhole;
    // A line cut as too long is garbage: it holds no setting, and the answer goes on.
    if (got == CComPort::LineRead::kLine) {
      take(partial);
      ++lines;
    }
    if (stop && stop()) return SettingsRead::kStopped;
    if (lines >= CUnitSettings::kRetrieveMaxLines || std::chrono::steady_clock::now() >= deadline) {
      return SettingsRead::kEndless;
    }
  }
}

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
  m_reported.clear();
  m_partial = false;
  for (const SettingDefault& row : SettingsTable()) m_values[row.key] = row.value;
}

SettingsRead CUnitSettings::Retrieve(CComPort& port, const wxString& unitMainVersion, int dspChoice,
                                     bool logSettings, const std::function<bool()>& stop) {
  wxLogMessage("retrieve current user settings");
  m_partial = true;
  size_t lines = 0;
  wxString partial;
  const SettingsRead read = ReadGroupAnswers(
      port, m_retrieveLimitMs,
      [&](const wxString& line) {
        StoreLine(ConvertLine(line, unitMainVersion, dspChoice), logSettings);
      },
      stop, lines, partial);
  ConvertBackSpeakers();
  if (read == SettingsRead::kEndless) {
    wxLogMessage("retrieve user settings failed: the unit was still sending after %zu lines",
                 lines);
  }
  if (read != SettingsRead::kWhole) return read;
  // Silence is the only end the answer has. The line gone, a line left half-way or a unit
  // that no longer answers mean the stream was cut, not finished.
  if (port.LostDevice() || !partial.empty() || !AnswersAtOnce(port)) {
    wxLogMessage("retrieve user settings failed: the unit stopped answering after %zu lines",
                 lines);
    return SettingsRead::kCut;
  }
  m_partial = false;
  return SettingsRead::kWhole;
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
    return;
  }
  m_reported.insert(key);
  if (it->second != value) {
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
    for (const auto& [key, value] :
         {std::make_pair(prefix + "Config", config), std::make_pair(prefix + "Mode", mode)}) {
      m_values[key] = value;
      m_reported.insert(key);
    }
  }
}

SettingsRestoreOutcome CUnitSettings::Restore(CComPort& port, const SettingsProgress& progress,
                                              bool logSettings,
                                              const std::function<bool()>& stop) const {
  if (!m_partial) return RestoreValues(port, m_values, progress, logSettings, stop);
  SettingsMap reported;
  for (const wxString& key : m_reported) reported.emplace(key, m_values.at(key));
  // The settings never read are not restored either: the new firmware has its defaults there.
  SettingsRestoreOutcome outcome = RestoreValues(port, reported, progress, logSettings, stop);
  const size_t unread = m_values.size() - reported.size();
  outcome.total += unread;
  outcome.unconfirmed += unread;
  return outcome;
}

SettingsRestoreOutcome CUnitSettings::RestoreValues(CComPort& port, const SettingsMap& values,
                                                    const SettingsProgress& progress,
                                                    bool logSettings,
                                                    const std::function<bool()>& stop) {
  wxLogMessage("restore user settings");
  SettingsRestoreOutcome outcome;
  outcome.total = values.size();
  // The unit writes each key back with its new value. One that does so only after the next
  // setting went out (a busy unit, or a busy PC) has still taken it: such late lines are
  // credited to the settings still waiting, so only settings the unit never took count.
  std::vector<SentSetting> waiting;
  // Lower-case key to value, of every setting the unit confirmed.
  std::map<wxString, wxString> confirmed;
  const auto creditLate = [&](const wxString& line) {
    for (auto it = waiting.begin(); it != waiting.end(); ++it) {
      const Reply reply = ReplyTo(line, it->key, it->value);
      if (reply == Reply::kUnrelated) continue;
      if (reply == Reply::kConfirmed) confirmed.emplace(it->key.Lower(), it->value);
      waiting.erase(it);
      return;
    }
  };
  size_t index = 0;
  int silentKeys = 0;  // settings in a row during whose wait no line at all came
  bool stopped = false;
  for (const auto& setting : values) {
    // Named, not bound: a lambda below takes them, which C++17 does not allow for bindings.
    const wxString& key = setting.first;
    const wxString& value = setting.second;
    // What is not sent yet stays unconfirmed, and the file with it.
    if (stop && stop()) {
      wxLogMessage("restore user settings stopped");
      stopped = true;
      break;
    }
    ++index;
    if (progress) progress(static_cast<int>(index * 100 / outcome.total));

    // The windows were set for a local line; a network port's round trip comes on top.
    int timeoutMs = kConfirmTimeoutMs + port.ExtraLatencyMs();
    bool sent = true;
    if (key.StartsWith("Audyssey.")) {
      sent = port.SendCommand(kAudysseyUnlock, true, true);
      timeoutMs = kAudysseyConfirmTimeoutMs + port.ExtraLatencyMs();
    }
    const wxString command = key + "=" + value;
    // A port that takes no more bytes has lost the unit; waiting out every remaining
    // confirmation would only stall the step.
    if (!sent || !port.SendCommand(command, true, true)) {
      wxLogMessage("restore user settings failed: cannot write to the port");
      break;
    }
    Reply reply = Reply::kUnrelated;
    bool heard = false;
    ReadLinesFor(port, timeoutMs, [&](const wxString& line) {
      heard = true;
      reply = ReplyTo(line, key, value);
      if (reply == Reply::kUnrelated) creditLate(line);
      return reply != Reply::kUnrelated;
    });
    silentKeys = heard ? 0 : silentKeys + 1;
    if (reply == Reply::kConfirmed) {
      confirmed.emplace(key.Lower(), value);
      continue;
    }
    if (logSettings) wxLogMessage("%s", command);
    if (reply == Reply::kUnrelated) waiting.push_back({key, value});
    // A unit that has stopped answering would cost every remaining setting its time-out.
    if (silentKeys >= kSilentKeysBeforeCheck &&
        QueryValue(port, kAliveQuery, kAliveQueryTimeoutMs).empty()) {
      wxLogMessage("restore user settings failed: the unit stopped answering");
      break;
    }
    if (silentKeys >= kSilentKeysBeforeCheck) silentKeys = 0;
  }
  ReadLinesFor(port, kLateConfirmTimeoutMs + port.ExtraLatencyMs(), [&](const wxString& line) {
    creditLate(line);
    return waiting.empty();
  });
  if (!confirmed.empty() && !stopped) CheckReadBack(port, confirmed, logSettings);

  outcome.unconfirmed = outcome.total - confirmed.size();
  if (outcome.Complete()) {
    wxLogMessage("restore user settings complete");
  } else {
    wxLogMessage("restore user settings incomplete: %zu of %zu settings not confirmed",
                 outcome.unconfirmed, outcome.total);
  }
  return outcome;
}

void CUnitSettings::CheckReadBack(CComPort& port, std::map<wxString, wxString>& confirmed,
                                  bool logSettings) {
  // A line with the key and the value is what a line that only echoes the loader's input
  // sends too, without anything kept. What the unit reports holding now settles it: a
  // setting it reports with another value did not stay. One it does not report keeps its
  // confirmation, but a read-back that reports none of them proves nothing at all.
  size_t lines = 0;
  wxString partial;
  size_t reported = 0;
  size_t differing = 0;
  ReadGroupAnswers(
      port, kRetrieveLimitMs,
      [&](const wxString& line) {
        const int equals = line.Find('=');
        if (equals == wxNOT_FOUND) return;
        const auto it = confirmed.find(line.Left(equals).Lower());
        if (it == confirmed.end()) return;
        ++reported;
        if (it->second == line.Mid(equals + 1)) return;
        if (logSettings) wxLogMessage("%s", line);
        confirmed.erase(it);
        ++differing;
      },
      {}, lines, partial);
  if (reported == 0) {
    wxLogMessage("restore user settings: the unit reported none of them back");
    confirmed.clear();
  } else if (differing > 0) {
    wxLogMessage("restore user settings: the unit reports %zu of them with other values",
                 differing);
  }
}
