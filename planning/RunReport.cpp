// The run's report file and its line in the history.
#include "planning/RunReport.h"

#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/time.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string>

#include "planning/ComponentOffer.h"
#include "planning/UpgradeSetup.h"
#include "run/Failure.h"
#include "run/LoaderVersion.h"
#include "settings/SafeFiles.h"
#include "settings/SettingsBackup.h"

namespace {

const char* const kRunHistoryFileName = "history.jsonl";

// Fields in the order a reader looks for them, not sorted by name.
using json = nlohmann::ordered_json;

const char* const kDetectModeNames[] = {"normal", "boot loader", "recovery"};

// The unit's answers and paths are not always valid Unicode (a lone surrogate, a code point
// past the last): each one that is not becomes U+FFFD. Encoded here because the toolkit's
// own conversion asserts on them.
std::string Utf8(const wxString& text) {
  constexpr uint32_t kReplacement = 0xFFFD;
  const std::wstring units = text.ToStdWstring();
  std::string out;
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t c = static_cast<uint32_t>(units[i]);
    if constexpr (sizeof(wchar_t) == 2) {
      // UTF-16: a pair of surrogates is one code point.
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size()) {
        const uint32_t low = static_cast<uint32_t>(units[i + 1]);
        if (low >= 0xDC00 && low < 0xE000) {
          c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
          ++i;
        }
      }
    }
    if ((c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) c = kReplacement;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

json TextOrNull(const wxString& text) { return text.empty() ? json(nullptr) : json(Utf8(text)); }

// "2026-12-13T23:38:37+01:00": local time with its offset from UTC at that moment.
std::string IsoTime(const wxDateTime& when) {
  const time_t ticks = when.GetTicks();
  std::tm local{};
  std::tm utc{};
  wxLocaltime_r(&ticks, &local);
  wxGmtime_r(&ticks, &utc);
  int days = local.tm_yday - utc.tm_yday;
  if (local.tm_year != utc.tm_year) days = local.tm_year < utc.tm_year ? -1 : 1;
  const long offset = days * 86400L + (local.tm_hour - utc.tm_hour) * 3600L +
                      (local.tm_min - utc.tm_min) * 60L + (local.tm_sec - utc.tm_sec);
  const long minutes = std::labs(offset) / 60;
  return Utf8(wxString::Format("%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", local.tm_year + 1900,
                               local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                               local.tm_sec, offset < 0 ? '-' : '+', minutes / 60, minutes % 60));
}

json Seconds(const CUpgradeSetup::ComponentTiming& timing) {
  if (!timing.hasStarted || !timing.hasFinished) return nullptr;
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(timing.finished - timing.started);
  return ms.count() / 1000.0;
}

// The record's words for how a run, or one module's load, ended.
const char* OutcomeName(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::Programmed:
      return "programmed";
    case RunOutcome::Failed:
      break;
    case RunOutcome::Cancelled:
      return "cancelled";
    case RunOutcome::NoUnit:
      return "no unit";
    case RunOutcome::BadInput:
      return "bad input";
  }
  return "failed";
}

json ModuleOutcome(const wxString& result) {
  if (result.empty()) return nullptr;
  if (result == kResultOk) return OutcomeName(RunOutcome::Programmed);
  // Stopped by the user (or a closed terminal), not failed.
  if (result == kResultStopped) return OutcomeName(RunOutcome::Cancelled);
  return OutcomeName(RunOutcome::Failed);
}

json Record(const CUpgradeSetup& setup, RunOutcome outcome, int exitStatus,
            const wxDateTime& end) {
  // The versions as component selection showed them; none for a component the selected
  // hardware does not carry.
  const CComponentOffer offer(setup);
  json modules = json::array();
  for (int kind = 0; kind < COMPONENT_COUNT; ++kind) {
    const CUpgradeSetup::ComponentTiming& timing = setup.m_timing[kind];
    const wxString& result = setup.m_result[kind];
    if (!setup.m_load[kind] && result.empty() && !timing.hasStarted) continue;
    const ComponentRow& row = offer.Row(kind);
    // A file brings no version of its own, and a module not loaded is still what it was.
    const bool catalogueLoaded = !setup.m_fromFile && result == kResultOk;
    modules.push_back({
        {"component", Utf8(setup.m_selected.GetComponentName(kind))},
        {"version_before", TextOrNull(row.detected)},
        {"version_loaded", catalogueLoaded ? TextOrNull(row.latest) : json(nullptr)},
        {"result", Utf8(result)},
        {"outcome", ModuleOutcome(result)},
        {"seconds", Seconds(timing)},
    });
  }
  const int mode = setup.m_detectMode;
  const bool modeKnown = setup.m_unitFound && mode >= 0 && mode <= DETECT_RECOVERY;
  return {
      {"loader_version", Utf8(LoaderVersion())},
      {"loader_build", Utf8(LoaderBuildId())},
      {"start", IsoTime(setup.m_runStarted)},
      {"end", IsoTime(end)},
      {"outcome", OutcomeName(outcome)},
      {"exit_status", exitStatus},
      // A run refused before it looked for the unit has only the port it was given.
      {"port", TextOrNull(setup.m_portName.empty() ? setup.m_forcedPort : setup.m_portName)},
      {"model", TextOrNull(setup.m_unit.m_model)},
      // A build the loader assumed in place of one the unit did not name is no fact.
      {"build_key", setup.m_buildAssumed ? json(nullptr) : TextOrNull(setup.m_unit.m_buildKey)},
      {"serial_number", TextOrNull(setup.m_serialNumber)},
      {"config", setup.m_configRead ? json(Utf8(wxString::Format("%08X", setup.m_unit.m_config)))
                                    : json(nullptr)},
      {"detect_mode", modeKnown ? json(kDetectModeNames[mode]) : json(nullptr)},
      {"from_file", setup.m_fromFile},
      {"modules", modules},
      {"settings_backup", TextOrNull(setup.m_settingsBackupPath)},
      {"settings_not_restored", setup.m_settingsNotRestored},
  };
}

// Anything the conversions above let through that is not UTF-8 is replaced, never thrown.
std::string Dump(const json& record, int indent) {
  return record.dump(indent, ' ', false, json::error_handler_t::replace);
}

// A line for the user about a file that could not be written, after those before it.
void AddProblem(wxString& message, wxString text, const wxString& path, const wxString& reason) {
  text.Replace("<FILE>", path);
  text.Replace("<REASON>", reason);
  message << (message.empty() ? "" : "\n") << text;
}

bool WriteReportFile(const wxString& path, const std::string& document, wxString& message) {
  wxString reason;
  if (path == kReportToStandardOutput) {
    // For a script that reads the record from a pipe.
    if (std::fwrite(document.data(), 1, document.size(), stdout) == document.size() &&
        std::fflush(stdout) == 0) {
      wxLogMessage("run report written to standard output");
      return true;
    }
    reason = wxSysErrorMsgStr();
    wxLogMessage("could not write run report to standard output: %s", reason);
    AddProblem(message, _("The run report could not be written to standard output: <REASON>."),
               path, reason);
    return false;
  }
  if (safefiles::WriteWholeFile(path, document, reason)) {
    wxLogMessage("run report written to %s", path);
    return true;
  }
  wxLogMessage("could not write run report %s: %s", path, reason);
  AddProblem(message, _("The run report could not be written to <FILE>: <REASON>."), path, reason);
  return false;
}

bool AppendHistory(const std::string& line, wxString& message) {
  const wxString folder = CSettingsBackup::Folder();
  const wxString path = RunHistoryPath();
  wxString reason;
  if (safefiles::MakePrivateFolder(folder, reason) &&
      safefiles::AppendToPrivateFile(path, line, reason)) {
    wxLogMessage("run added to %s", path);
    return true;
  }
  wxLogMessage("could not add the run to %s: %s", path, reason);
  AddProblem(message, _("The run could not be added to the history in <FILE>: <REASON>."), path,
             reason);
  return false;
}

// The report file when one was given, and the history line when toHistory.
bool WriteRecord(const CUpgradeSetup& setup, RunOutcome outcome, int exitStatus, bool toHistory,
                 wxString& message) {
  message.clear();
  const json record = Record(setup, outcome, exitStatus, wxDateTime::Now());
  bool ok = true;
  if (!setup.m_reportPath.empty()) {
    ok = WriteReportFile(setup.m_reportPath, Dump(record, 2) + "\n", message);
  }
  if (toHistory) ok = AppendHistory(Dump(record, -1) + "\n", message) && ok;
  return ok;
}

}  // namespace

int WizardExitStatus(RunOutcome outcome) { return outcome == RunOutcome::Programmed ? 0 : 1; }

bool WriteRunReport(const CUpgradeSetup& setup, RunOutcome outcome, int exitStatus,
                    wxString& message) {
  return WriteRecord(setup, outcome, exitStatus, true, message);
}

void WriteStoppedRunReport(const CUpgradeSetup& setup) {
  wxString unread;
  WriteRunReport(setup, RunOutcome::Cancelled, WizardExitStatus(RunOutcome::Cancelled), unread);
}

bool WriteRefusedRunReport(const CUpgradeSetup& setup, RunOutcome outcome, int exitStatus,
                           wxString& message) {
  return WriteRecord(setup, outcome, exitStatus, false, message);
}

wxString RunHistoryPath() {
  return wxFileName(CSettingsBackup::Folder(), kRunHistoryFileName).GetFullPath();
}
