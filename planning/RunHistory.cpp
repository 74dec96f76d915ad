// The run history read back, newest line first.
#include "planning/RunHistory.h"

#include <wx/ffile.h>
#include <wx/log.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "planning/RunReport.h"
#include "settings/SettingsBackup.h"

namespace {

using json = nlohmann::json;

// The history grows by one line a run; a file far larger than years of runs is not read.
constexpr wxFileOffset kMaxHistoryBytes = 64 * 1024 * 1024;

const char* const kMainComponent = "Main";
const char* const kMainLoaded = "Program OK";

wxString Text(const json& record, const char* field) {
  const auto it = record.find(field);
  return it != record.end() && it->is_string() ? wxString::FromUTF8(it->get<std::string>())
                                               : wxString();
}

// The main firmware was tried in that run and did not end loaded.
bool MainLeftUnfinished(const json& record) {
  const auto modules = record.find("modules");
  if (modules == record.end() || !modules->is_array()) return false;
  for (const json& module : *modules) {
    if (module.is_object() && Text(module, "component") == kMainComponent) {
      return Text(module, "result") != kMainLoaded;
    }
  }
  return false;
}

}  // namespace

bool FindUnfinishedMainRun(const wxString& port, const wxString& model, UnitRecord& record) {
  const wxString path = RunHistoryPath();
  wxFFile file;
  if (!wxFileExists(path) || !file.Open(path, "rb") || file.Length() < 0 ||
      file.Length() > kMaxHistoryBytes) {
    wxLogMessage("no run history to recognise the unit by: %s", path);
    return false;
  }
  std::string bytes(static_cast<size_t>(file.Length()), '\0');
  if (file.Read(bytes.data(), bytes.size()) != bytes.size()) {
    wxLogMessage("could not read the run history %s", path);
    return false;
  }
  std::vector<std::string> lines;
  for (size_t start = 0; start < bytes.size();) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    // A line cut short by a full disk is no record; the lines before it still are.
    const json entry = json::parse(*line, nullptr, false);
    if (!entry.is_object() || Text(entry, "port") != port) continue;
    if (Text(entry, "detect_mode") != "normal") continue;
    const wxString start = Text(entry, "start");
    unsigned long config = 0;
    if (!Text(entry, "model").IsSameAs(model, false) || Text(entry, "build_key").empty() ||
        Text(entry, "serial_number").empty() || !Text(entry, "config").ToULong(&config, 16) ||
        !MainLeftUnfinished(entry)) {
      wxLogMessage("the newest run on %s (%s) did not leave this %s's main firmware unfinished",
                   port, start, model);
      return false;
    }
    record.start = start;
    record.port = port;
    record.model = Text(entry, "model");
    record.buildKey = Text(entry, "build_key");
    record.serialNumber = Text(entry, "serial_number");
    record.config = static_cast<uint32_t>(config);
    record.settingsBackup = Text(entry, "settings_backup");
    return true;
  }
  wxLogMessage("no run on %s in the run history %s", port, path);
  return false;
}
