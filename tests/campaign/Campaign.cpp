// A fault point run and checked: the reference run of its unit, the faulted run, the runs
// after it, and the invariants after each.
#include "tests/campaign/Campaign.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "run/LongWait.h"
#include "settings/SettingsBackup.h"
#include "sim/SimFaultPlan.h"
#include "tests/campaign/CampaignUnit.h"
#include "tests/support/Ser2netServer.h"

namespace fs = std::filesystem;

namespace {

// The campaign's long waits: the unit's 30.3 s power-on wait becomes 0.3 s.
constexpr double kLongWaitScale = 0.01;
// A run still going this long after its bound gets its Ctrl-C.
constexpr double kEndMargin = 5.0;
// Room on the "full" disk: the run's report and history fit, a settings backup (about
// 25 KB) does not.
constexpr long long kSmallDiskBytes = 8 * 1024;
// History records already on the disk before a run that fills it, and room for a part of
// one more.
constexpr int kOldHistoryRecords = 100;
constexpr long long kHistoryRoomBytes = 200;
constexpr const char* kHistoryName = "history.jsonl";
constexpr int kMaxRecoveryRuns = 2;

// The component names the summary uses, for the modules the campaign compares.
const std::pair<const char*, const char*> kSummaryNames[] = {
    {"Main", "main"},           {"LCD", "lcd"},       {"DSP", "dsp"}, {"Video", "video"},
    {"Video MCU", "video-mcu"}, {"Video VXP", "vxp"},
};

using Values = std::map<std::string, std::string>;

// A temporary folder, removed with what it holds.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = fs::temp_directory_path().string() + "/loader-campaign-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!m_path.empty()) fs::remove_all(m_path, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The modules a family's runs load, by the key of CCampaignUnit::Images.
std::vector<std::string> LoadedModules(const CampaignFamily& family) {
  std::vector<std::string> modules;
  std::stringstream list(family.load);
  for (std::string name; std::getline(list, name, ',');) {
    if (name == "video") name = family.name;  // the family's own video module
    if (name == "video-vxp") name = "vxp";
    modules.push_back(name);
  }
  return modules;
}

std::string FirstDifference(const Values& now, const Values& before) {
  size_t count = 0;
  std::string first;
  for (const auto& [key, value] : before) {
    const auto it = now.find(key);
    const std::string seen = it == now.end() ? "(none)" : it->second;
    if (seen == value) continue;
    if (count++ == 0) first = key + "=" + seen + " where the unit had " + value;
  }
  return std::to_string(count) + " settings differ, e.g. " + first;
}

// One point's state through its runs.
class CPointRun {
 public:
  CPointRun(const CampaignPoint& point, const CampaignFamily& family, const Values& reference,
            double referenceSeconds, CampaignTotals& totals)
      : m_point(point),
        m_family(family),
        m_reference(reference),
        m_bound(referenceSeconds + kTimeoutAllowance),
        m_totals(totals),
        m_unit(family, point.bootLoader, point.builtinIdCode),
        m_dataHome(m_scratch.Path() + "/data") {
    if (point.network != CampaignNetwork::kNone) {
      m_server = std::make_unique<testsupport::Ser2netServer>(m_unit.Unit().SlavePath());
    }
  }

  void Run();

 private:
  std::string DataFolder() const { return m_dataHome + "/" + CSettingsBackup::kFolderName; }
  std::string HistoryPath() const { return DataFolder() + "/" + kHistoryName; }
  std::vector<std::string> Backups() const;
  std::vector<std::string> HistoryLines() const;
  void Violation(int invariant, const std::string& run, const std::string& seen);

  CampaignRunResult Loader(const std::vector<std::string>& options, long long fileSizeLimit,
                           const std::string& run);
  void PrepareDisk(long long& fileSizeLimit, std::vector<std::string>& options);
  void PlantDamagedBackup();
  // I1 to I3 after a run; the result's modules against the reference.
  void Check(const CampaignRunResult& result, const std::string& run, size_t historyBefore);
  void CheckRecovered(const std::string& run);
  bool ImageRight(const std::string& module);

  const CampaignPoint& m_point;
  const CampaignFamily& m_family;
  const Values& m_reference;
  const double m_bound;
  CampaignTotals& m_totals;
  ScratchFolder m_scratch;
  CCampaignUnit m_unit;
  const std::string m_dataHome;
  std::unique_ptr<testsupport::Ser2netServer> m_server;  // after the unit: it serves its line
  Values m_before;
};

std::vector<std::string> CPointRun::Backups() const {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(DataFolder(), error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("settings-", 0) == 0) files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> CPointRun::HistoryLines() const {
  std::vector<std::string> lines;
  std::ifstream file(HistoryPath());
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

void CPointRun::Violation(int invariant, const std::string& run, const std::string& seen) {
  m_totals.violations[invariant]++;
  m_totals.list.push_back({m_point.name, invariant, run, seen});
  std::printf("  VIOLATION I%d [%s] %s run: %s\n", invariant, m_point.name.c_str(), run.c_str(),
              seen.c_str());
  std::fflush(stdout);
}

bool CPointRun::ImageRight(const std::string& module) {
  const Values images = m_unit.Images();
  const auto want = m_reference.find(module);
  const auto have = images.find(module);
  return want != m_reference.end() && have != images.end() && want->second == have->second;
}

CampaignRunResult CPointRun::Loader(const std::vector<std::string>& options,
                                    long long fileSizeLimit, const std::string& run) {
  CampaignRunPlan plan;
  plan.options = options;
  plan.adapter = m_point.adapter;
  plan.replugAfterMs = m_point.replugAfterMs;
  plan.server = m_server.get();
  plan.network = m_point.network;
  plan.fileSizeLimit = fileSizeLimit;
  plan.dataHome = m_dataHome;
  plan.endAfterSeconds = m_bound + kEndMargin;
  const size_t historyBefore = HistoryLines().size();
  const CampaignRunResult result = RunConsoleLoader(m_unit, plan);
  m_totals.runs++;
  if (result.status != 0) {
    // The run's last words, for whoever reads the campaign's output.
    const size_t from =
        result.output.rfind('\n', result.output.size() >= 2 ? result.output.size() - 2 : 0);
    std::printf("    %s said: %s", run.c_str(),
                result.output.substr(from == std::string::npos ? 0 : from + 1).c_str());
  }
  if (result.seconds / m_bound > m_totals.longestRun / std::max(m_totals.longestBound, 1.0)) {
    m_totals.longestRun = result.seconds;
    m_totals.longestBound = m_bound;
    m_totals.longestPoint = m_point.name + " (" + run + ")";
  }
  Check(result, run, historyBefore);
  return result;
}

void CPointRun::Check(const CampaignRunResult& result, const std::string& run,
                      size_t historyBefore) {
  const Values settings = m_unit.Settings();
  const bool settingsKept = settings == m_before;
  const std::vector<std::string> backups = Backups();

  // I1: a backup holds exactly what the unit had, and nothing else is passed off as one.
  const CSettingsBackup reader(m_family.identity.model, m_family.identity.serial);
  std::string holding;
  for (const std::string& path : backups) {
    SettingsMap values;
    wxString problem;
    if (!reader.Load(path, values, problem)) continue;
    Values held;
    for (const auto& [key, value] : values) held[key.ToStdString()] = value.ToStdString();
    if (held == m_before) {
      holding = path;
    } else {
      Violation(1, run,
                "backup " + path +
                    " holds what the unit did not have: " + FirstDifference(held, m_before));
    }
  }
  if (!settingsKept) {
    if (holding.empty()) {
      Violation(1, run, FirstDifference(settings, m_before) + ", and no backup holds them");
    } else if (result.status == 0) {
      Violation(1, run, "exit 0 while the settings are only in " + holding);
    } else if (!Contains(result.output, holding)) {
      Violation(1, run, "the output does not name the backup " + holding);
    }
  }

  // I2: what the run claims.
  if (result.status == 0) {
    if (!settingsKept) Violation(2, run, "exit 0 with the unit's settings not restored");
    // A recovery through the boot loader loads the main firmware alone and says so.
    const bool mainOnly = Contains(result.output, "restart the process");
    for (const std::string& module : LoadedModules(m_family)) {
      if (mainOnly && module != "main") continue;
      if (!ImageRight(module)) Violation(2, run, "exit 0 with the " + module + " image wrong");
    }
  }
  for (const auto& [name, module] : kSummaryNames) {
    const std::regex ok("\\n  " + std::string(name) + " +Program OK\\n");
    std::string key = module;
    if (key == "video") key = m_family.name;
    if (std::regex_search(result.output, ok) && !ImageRight(key)) {
      Violation(2, run,
                std::string("\"") + name + " Program OK\" with the " + key + " image wrong");
    }
  }
  if (Contains(result.log, "] removed ") && !settingsKept) {
    Violation(2, run, "a backup was removed with the unit's settings not restored");
  }

  // I3: the run ended, in time, with whole records.
  if (result.killed) {
    Violation(3, run,
              "did not end, not even after Ctrl-C (killed after " +
                  std::to_string(static_cast<int>(result.seconds)) + " s)");
  } else if (result.seconds > m_bound) {
    Violation(3, run,
              "took " + std::to_string(static_cast<int>(result.seconds)) + " s, bound " +
                  std::to_string(static_cast<int>(m_bound)) + " s");
  }
  const std::vector<std::string> history = HistoryLines();
  for (size_t i = 0; i < history.size(); ++i) {
    if (!nlohmann::json::accept(history[i])) {
      Violation(3, run, "history line " + std::to_string(i + 1) + " is not a whole record");
    }
  }
  if (result.interrupted && !result.killed) {
    if (result.status != 4) {
      Violation(3, run, "Ctrl-C ended it with status " + std::to_string(result.status));
    }
    if (history.size() <= historyBefore) Violation(3, run, "Ctrl-C left no record in the history");
  }

  // I4, part of it: a unit left without whole main firmware is told how to recover.
  if (m_unit.Unit().MainFirmware().IsFirmwareMissing() &&
      !((Contains(result.output, "-model") || Contains(result.output, "-config")) &&
        (Contains(result.output, "off and on") || Contains(result.output, "boot loader")))) {
    Violation(4, run, "the main firmware is cut and the output does not say how to recover");
  }
}

void CPointRun::PrepareDisk(long long& fileSizeLimit, std::vector<std::string>& options) {
  switch (m_point.disk) {
    case CampaignDisk::kOk:
      break;
    case CampaignDisk::kFullAtBackup:
      fileSizeLimit = kSmallDiskBytes;
      break;
    case CampaignDisk::kFullAtHistory: {
      // Earlier runs' records fill the history up to where the disk is full.
      fs::create_directories(DataFolder());
      const std::vector<std::string> lines = HistoryLines();
      const std::string record = lines.empty() ? std::string("{\"run\":0}") : lines.back();
      std::ofstream history(HistoryPath(), std::ios::app);
      for (int i = 0; i < kOldHistoryRecords; ++i) history << record << "\n";
      history.close();
      fileSizeLimit = static_cast<long long>(fs::file_size(HistoryPath())) + kHistoryRoomBytes;
      break;
    }
    case CampaignDisk::kNoDataFolder:
      fs::create_directories(m_dataHome);
      std::ofstream(DataFolder()) << "not a folder\n";
      break;
    case CampaignDisk::kReportUnwritable:
      options.push_back("-report");
      options.push_back(m_scratch.Path() + "/no-such-folder/report.json");
      break;
  }
}

void CPointRun::PlantDamagedBackup() {
  const std::vector<std::string> backups = Backups();
  if (backups.empty()) return;
  std::ifstream in(backups.back(), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A line in the middle loses a byte, as a file cut by a crash or edited by hand.
  bytes.erase(bytes.size() / 2, 1);
  // Named as a save of a later second sorts.
  const std::string name = backups.back();
  const std::string newer = name.substr(0, name.size() - 4) + "-9.txt";
  std::ofstream(newer, std::ios::binary) << bytes;
}

void CPointRun::CheckRecovered(const std::string& run) {
  for (const std::string& module : LoadedModules(m_family)) {
    if (!ImageRight(module)) Violation(4, run, "the " + module + " image is still wrong");
  }
  const Values settings = m_unit.Settings();
  if (settings != m_before) Violation(4, run, FirstDifference(settings, m_before));
}

void CPointRun::Run() {
  if (!m_unit.IsOk() || (m_server && !m_server->IsOk())) {
    Violation(4, "faulted", "the simulated unit or its network server did not start");
    return;
  }
  // A unit without main firmware has no settings to keep: the first firmware brings defaults.
  if (m_point.bootLoader) m_unit.ResetSettings();
  m_before = m_unit.Settings();
  std::vector<std::string> load;
  if (*m_family.load != '\0' && !m_point.planByVersions) load = {"-load", m_family.load};

  if (!m_point.priorFault.empty()) {
    CSimFault fault;
    std::string error;
    if (ParseSimFault(m_point.priorFault, fault, error)) m_unit.Faults().Add(fault);
    CampaignRunPlan plan;
    plan.options = {"-load", "main"};
    plan.dataHome = m_dataHome;
    plan.endAfterSeconds = m_bound + kEndMargin;
    RunConsoleLoader(m_unit, plan);
    m_totals.runs++;
    m_unit.Faults().Clear();
    m_unit.PowerCycle();
    // The unit's settings are as the earlier run left them; the backup holds the originals.
    if (m_point.damagedNewestBackup) PlantDamagedBackup();
  }

  long long fileSizeLimit = -1;
  std::vector<std::string> options = load;
  options.insert(options.end(), m_point.options.begin(), m_point.options.end());
  PrepareDisk(fileSizeLimit, options);
  if (!m_point.fault.empty()) {
    CSimFault fault;
    std::string error;
    if (!ParseSimFault(m_point.fault, fault, error)) {
      Violation(4, "faulted", "the point's fault is wrong: " + error);
      return;
    }
    m_unit.Faults().Add(fault);
  }
  if (!m_point.interruptAt.empty()) m_unit.InterruptAt(m_point.interruptAt);
  if (!m_point.networkAt.empty()) m_unit.LineFaultAt(m_point.networkAt);
  CampaignRunResult result = Loader(options, fileSizeLimit, "faulted");
  m_unit.InterruptAt(std::string());
  m_unit.LineFaultAt(std::string());
  const std::vector<std::string> done = m_unit.Faults().Done();
  std::printf("  faulted run: status %d in %.1f s%s%s\n", result.status, result.seconds,
              done.empty() ? "" : ", fault done: ", done.empty() ? "" : done.front().c_str());

  // The user mends what he can see and runs the loader again as its output told him.
  m_unit.EndFaults();
  if (m_unit.IsUnplugged()) m_unit.Replug(false);
  if (m_point.disk == CampaignDisk::kNoDataFolder) fs::remove(DataFolder());
  for (int attempt = 1; attempt <= kMaxRecoveryRuns; ++attempt) {
    const std::string& said = result.output;
    const bool dead = Contains(m_point.fault, "hang@") || Contains(m_point.fault, "noise@");
    if (dead || Contains(said, "off and on") || Contains(said, "power switch")) {
      m_unit.PowerCycle();
    }
    std::vector<std::string> again = load;
    again.insert(again.end(), {"-restore-backup", "yes"});
    // A unit found in its boot loader was given its model before; it still needs it.
    if (Contains(said, "-model") || m_point.bootLoader) {
      again.insert(again.end(), {"-model", m_family.identity.model});
    }
    // The word the output names, or the unit's own from its records when it only asks for one.
    if (Contains(said, "-config")) {
      std::smatch word;
      const bool named = std::regex_search(said, word, std::regex("-config ([0-9A-Fa-f]{8})"));
      again.insert(again.end(), {"-config", named ? word[1].str() : m_family.identity.config});
    }
    const std::string run = "recovery " + std::to_string(attempt);
    result = Loader(again, -1, run);
    std::printf("  %s: status %d in %.1f s\n", run.c_str(), result.status, result.seconds);
    if (!Contains(result.output, "restart the process") &&
        !Contains(result.output, "Run loader-cli again") &&
        !Contains(result.output, "and try again")) {
      break;
    }
  }
  CheckRecovered("recovery");
}

}  // namespace

void RunCampaign(const std::vector<CampaignPoint>& points, CampaignTotals& totals) {
  SetLongWaitScaleForTesting(kLongWaitScale);
  // The fault-free run of each unit, on a local line and through ser2net (whose line is
  // paced where the local one is not): the images a run should leave and its time.
  const auto referenceKey = [](const CampaignPoint& point) {
    return FindFamily(point.family).name +
           std::string(point.network == CampaignNetwork::kNone ? "" : " over the network");
  };
  std::map<std::string, std::pair<Values, double>> references;
  for (const CampaignPoint& point : points) {
    const CampaignFamily& family = FindFamily(point.family);
    const std::string key = referenceKey(point);
    if (references.count(key) != 0) continue;
    CampaignPoint reference;
    reference.name = "fault-free " + key;
    reference.family = family.name;
    ScratchFolder scratch;
    CCampaignUnit unit(family, false, true);
    std::unique_ptr<testsupport::Ser2netServer> server;
    CampaignRunPlan plan;
    if (point.network != CampaignNetwork::kNone) {
      server = std::make_unique<testsupport::Ser2netServer>(unit.Unit().SlavePath());
      plan.server = server.get();
    }
    if (*family.load != '\0') plan.options = {"-load", family.load};
    plan.dataHome = scratch.Path();
    plan.endAfterSeconds = 300;
    const Values before = unit.Settings();
    const CampaignRunResult result = RunConsoleLoader(unit, plan);
    totals.runs++;
    std::printf("%s: status %d in %.1f s\n", reference.name.c_str(), result.status, result.seconds);
    if (result.status != 0 || unit.Settings() != before) {
      totals.violations[2]++;
      totals.list.push_back({reference.name, 2, "fault-free",
                             "status " + std::to_string(result.status) + "; " +
                                 FirstDifference(unit.Settings(), before)});
      std::printf("  VIOLATION I2 [%s]: status %d\n%s\n", reference.name.c_str(), result.status,
                  result.output.c_str());
    }
    references[key] = {unit.Images(), result.seconds};
  }
  for (const CampaignPoint& point : points) {
    std::printf("%s\n", point.name.c_str());
    std::fflush(stdout);
    const CampaignFamily& family = FindFamily(point.family);
    const auto& [images, seconds] = references[referenceKey(point)];
    CPointRun(point, family, images, seconds, totals).Run();
    totals.points++;
  }
  SetLongWaitScaleForTesting(1.0);
}
