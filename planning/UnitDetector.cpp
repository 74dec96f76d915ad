// Detection: the side-by-side port probe and the unit read-out.
#include "planning/UnitDetector.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "planning/NetworkPortHistory.h"
#include "planning/PortList.h"
#include "planning/UpgradeSetup.h"
#include "serial/RomBootLoader.h"
#include "run/LongWait.h"
#include "serial/UnitProtocol.h"

namespace {

// Ports open at the boot loader's rate; the text protocol runs at this one.
constexpr int kTextBaud = 115200;
// Lets the candidates' lines settle after opening.
constexpr int kSettleAfterOpenMs = 100;

// Normal mode: a break wakes the unit's serial input, then one model query to every port.
constexpr int kBreakMs = 50;
constexpr int kAfterBreakMs = 500;
constexpr int kModelAnswerWaitMs = 100;
// Only the answers already received count.
constexpr int kCollectAnswerTimeoutMs = 0;
const wxChar* const kModelKey = wxT("Main.Model");
const wxChar* const kRecoveryModel = wxT("Recover");

// The unit boots its modules after "Main.Power=On": 101 steps of 300 ms, about 30.3 s.
const wxChar* const kPowerOnCommand = wxT("Main.Power=On");
constexpr int kPowerOnLastPercent = 100;
constexpr int kPowerOnStepMs = 300;
// A unit in its boot loader or recovery firmware gets this pause instead of a read-out.
constexpr int kNoReadOutPauseMs = 2000;
// The build assumed when the unit names none.
const wxChar* const kFallbackBuildKey = wxT("Q82A_VXP");

struct VersionQuery {
  const wxChar* key;
  int slot;
};
const VersionQuery kVersionQueries[] = {
    {wxT("Main.Version"), VERSION_MAIN},
    {wxT("LCD.Version"), VERSION_LCD},
    {wxT("DSP.Version"), VERSION_DSP},
    {wxT("Video.Version"), VERSION_VIDEO},
    {wxT("Video.Version.MCU"), VERSION_VIDEO_MCU},
    {wxT("Video.Version.VXP"), VERSION_VIDEO_VXP},
    {wxT("Lumora.Version"), VERSION_LUMORA},
};

// In m_versions order.
const wxChar* const kVersionLogFormats[VERSION_COUNT] = {
    wxT("main version: %s"),       wxT("LCD version: %s"),       wxT("DSP version: %s"),
    wxT("video version: %s"),      wxT("video MCU version: %s"), wxT("video VXP version: %s"),
    wxT("Lumora/OSD version: %s"), wxT("UART version: %s"),
};

}  // namespace

CUnitDetector::CUnitDetector(CUpgradeSetup& setup, CRunHost& host) : m_setup(setup), m_host(host) {}

CUnitDetector::~CUnitDetector() = default;

DetectOutcome CUnitDetector::Run() {
  CUpgradeSetup& setup = m_setup;
  if (setup.m_redetect) {
    const wxString model = setup.m_unit.m_model;
    setup.m_unit.Reset();
    setup.m_configRead = false;
    setup.m_unit.SetModel(model);
  } else if (!setup.m_fromFile) {
    setup.ResetState();
  } else {
    setup.StartRun();
  }
  setup.m_notFoundReason.clear();

  // A re-detection talks to the port the unit was found on, or where its adapter is now if
  // it was pulled since; should that be gone, the remembered port is probed again rather
  // than used closed.
  if (setup.m_redetect && setup.m_port && setup.m_port->LostDevice() && setup.m_port->Reopen()) {
    setup.m_portName = setup.m_port->GetPortName();
  }
  if (!setup.m_redetect || !setup.m_port || setup.m_port->LostDevice()) {
    if (!ProbePorts()) {
      if (m_stopped) return DetectOutcome::Stopped;
      wxLogMessage("no unit was found");
      return DetectOutcome::NotFound;
    }
  }

  ShowFoundText();
  if (setup.m_detectMode == DETECT_BOOT_LOADER) {
    if (!WaitLong(kNoReadOutPauseMs)) return DetectOutcome::Stopped;
  } else if (setup.m_fromFile) {
    setup.m_unit.m_versions[VERSION_MAIN] = QueryValue(*setup.m_port, wxT("Main.Version"));
    if (setup.m_port->LostDevice()) return LoseUnit();
  } else {
    const ReadOutResult result = ReadOut();
    if (result == ReadOutResult::kStopped) return DetectOutcome::Stopped;
    if (result == ReadOutResult::kLost) return LoseUnit();
  }

  if (!setup.m_forcedModel.empty() && setup.m_forcedModel != setup.m_unit.m_model &&
      setup.m_unit.SetModel(setup.m_forcedModel)) {
    wxLogMessage("forcing model %s", setup.m_forcedModel);
  }

  if (setup.m_redetect) {
    setup.m_redetect = false;
    return DetectOutcome::Redetected;
  }
  return DetectOutcome::Found;
}

bool CUnitDetector::ProbePorts() {
  m_setup.m_port.reset();
  wxArrayString names;
  if (!m_setup.m_portName.empty()) {
    wxLogMessage("%s selected", m_setup.m_portName);
    names.Add(m_setup.m_portName);
  } else {
    wxLogMessage("Auto Detect selected");
    // The network ports the user has used come after the local ones.
    names = ListCandidatePorts();
    for (const wxString& port : RememberedNetworkPorts()) names.Add(port);
    wxString list;
    for (const wxString& name : names) list << " " << name;
    wxLogMessage("ports to try (%d):%s", int(names.size()), list);
  }
  OpenCandidates(names);
  bool found = false;
  if (Wait(kSettleAfterOpenMs)) {
    if (!m_setup.m_fromFile || m_setup.m_load[COMPONENT_MAIN]) found = SearchBootLoader();
    if (!found && !m_stopped) found = SearchNormalMode();
  }
  m_candidates.clear();
  if (!found) ExplainNothingFound(names);
  return found;
}

void CUnitDetector::ExplainNothingFound(const wxArrayString& names) {
  // A unit that answers nothing on a port that opened gets the usual advice alone.
  if (names.empty()) {
    m_setup.m_notFoundReason = NoPortsText();
  } else if (m_openFailures.size() == names.size()) {
    m_setup.m_notFoundReason =
        DescribePortFailures(m_openFailures, ListCandidatePorts(), CurrentUserName());
  }
}

DetectOutcome CUnitDetector::LoseUnit() {
  wxLogMessage("lost contact with the unit on %s while reading its versions", m_setup.m_portName);
  m_setup.m_notFoundReason = LostContactText(m_setup.m_portName);
  m_setup.m_port.reset();
  return DetectOutcome::NotFound;
}

void CUnitDetector::OpenCandidates(const wxArrayString& names) {
  m_candidates.clear();
  m_openFailures.clear();
  for (const wxString& name : names) {
    Candidate candidate{name, std::make_unique<CComPort>()};
    const bool opened = candidate.port->Open(name, CRomBootLoader::kSyncBaud);
    const wxString& lockNote = candidate.port->GetOpenStatus().lockNote;
    if (!lockNote.empty()) wxLogMessage("%s: %s", name, lockNote);
    if (opened) {
      wxLogMessage("%s opened", name);
    } else {
      // Kept in the list: every operation on it simply fails.
      const PortOpenStatus& status = candidate.port->GetOpenStatus();
      wxLogMessage("error opening %s: %s", name, status.Describe());
      m_openFailures.push_back({name, status});
    }
    m_candidates.push_back(std::move(candidate));
  }
}

bool CUnitDetector::SearchBootLoader() {
  wxLogMessage("looking for units in Renesas boot loader");
  std::vector<CComPort*> ports;
  for (Candidate& candidate : m_candidates) ports.push_back(candidate.port.get());
  const std::optional<size_t> ready = CRomBootLoader::Sync(
      ports, {[this](int ms) { return Wait(ms); }, [this](int ms) { return WaitLong(ms); }});
  if (!ready) return false;
  wxLogMessage("found Renesas boot loader on %s", m_candidates[*ready].name);
  m_setup.m_detectMode = DETECT_BOOT_LOADER;
  KeepCandidate(*ready);
  return true;
}

bool CUnitDetector::SearchNormalMode() {
  wxLogMessage("looking for units in normal mode");
  for (Candidate& candidate : m_candidates) {
    candidate.port->SetBaudRate(kTextBaud);
    candidate.port->SendBreak(kBreakMs);
  }
  if (!Wait(kAfterBreakMs)) return false;
  DiscardWaitingInput();
  for (Candidate& candidate : m_candidates) candidate.port->SendCommand(wxString(kModelKey) + "?");
  if (!Wait(kModelAnswerWaitMs + ExtraLatencyMs())) return false;

  const wxString pattern = AnswerPattern(kModelKey);
  for (size_t i = 0; i < m_candidates.size(); ++i) {
    wxString line;
    if (!m_candidates[i].port->WaitForMatch(line, pattern, true, kCollectAnswerTimeoutMs)) {
      continue;
    }
    const wxString value = AnswerValue(line);
    const wxString& name = m_candidates[i].name;
    if (value == kRecoveryModel) {
      wxLogMessage("found unit in recovery mode on %s", name);
      m_setup.m_detectMode = DETECT_RECOVERY;
    } else if (m_setup.m_unit.SetModel(value)) {
      wxLogMessage("found %s on %s", value, name);
    } else {
      continue;
    }
    KeepCandidate(i);
    return true;
  }
  return false;
}

int CUnitDetector::ExtraLatencyMs() const {
  int extraMs = 0;
  for (const Candidate& candidate : m_candidates) {
    extraMs = std::max(extraMs, candidate.port->ExtraLatencyMs());
  }
  return extraMs;
}

void CUnitDetector::DiscardWaitingInput() {
  for (Candidate& candidate : m_candidates) candidate.port->Purge();
}

void CUnitDetector::KeepCandidate(size_t index) {
  m_setup.m_portName = m_candidates[index].name;
  m_setup.m_port = std::move(m_candidates[index].port);
  m_setup.m_unitFound = true;
  // The other candidates close here.
  m_candidates.clear();
}

bool CUnitDetector::Wait(int milliseconds) {
  if (!m_stopped && !m_host.Pause(milliseconds)) m_stopped = true;
  return !m_stopped;
}

bool CUnitDetector::WaitLong(int milliseconds) { return Wait(LongWait(milliseconds)); }

void CUnitDetector::ShowFoundText() {
  wxString text;
  if (m_setup.m_detectMode != DETECT_NORMAL) {
    // Said for the boot loader as well.
    text = wxGetTranslation("Found unit on <PORT> in recovery mode.");
  } else if (!m_setup.m_redetect) {
    text = wxGetTranslation("Found <MODEL> on <PORT>\n\n");
  }
  if (m_setup.m_detectMode == DETECT_NORMAL)
    text += wxGetTranslation("Checking current versions...");
  text.Replace("<PORT>", m_setup.m_portName);
  text.Replace("<MODEL>", m_setup.m_unit.m_model);
  m_host.SetLabel(text);
}

CUnitDetector::ReadOutResult CUnitDetector::ReadOut() {
  CComPort& port = *m_setup.m_port;
  CBuildInfo& unit = m_setup.m_unit;
  // Single queries may go unanswered (an older unit does not know every key), but a unit
  // that answers none of them after its model, or a port that fails, is gone: going on
  // would offer hardware and firmware for a unit that was never read.
  int answered = 0;
  const auto query = [&](const wxChar* key) {
    const wxString value = QueryValue(port, key);
    if (!value.empty()) ++answered;
    return value;
  };

  const wxString config = query(wxT("Video.Config"));
  wxLogMessage("hardware config: %s", config);
  m_setup.m_configRead = unit.ParseConfig(config);
  const wxString build = query(wxT("Main.Build"));
  wxLogMessage("main build: %s", build);
  unit.ParseBuildKey(build);
  if (port.LostDevice()) return ReadOutResult::kLost;

  if (m_setup.m_detectMode == DETECT_NORMAL) {
    m_setup.m_serialNumber = query(wxT("Main.Serial"));
    wxLogMessage("serial number: %s", m_setup.m_serialNumber);
    if (!port.SendCommand(kPowerOnCommand) && port.LostDevice()) return ReadOutResult::kLost;
    for (int percent = 0; percent <= kPowerOnLastPercent; ++percent) {
      if (!WaitLong(kPowerOnStepMs)) return ReadOutResult::kStopped;
      m_host.SetGauge(percent);
    }
    for (const VersionQuery& version : kVersionQueries) {
      // A unit gone silent costs each query its time-out; a closing run stops here.
      if (!Wait(0)) return ReadOutResult::kStopped;
      unit.m_versions[version.slot] = query(version.key);
      if (port.LostDevice()) return ReadOutResult::kLost;
    }
    if (answered == 0) return ReadOutResult::kLost;
    LogVersions();
    unit.SetDspFromConfig();
    if (unit.m_buildKey.empty()) {
      m_setup.m_buildAssumed = true;
      unit.ParseBuildKey(kFallbackBuildKey);
      wxLogMessage("build string: %s", unit.m_buildKey);
    }
  } else if (!WaitLong(kNoReadOutPauseMs)) {
    return ReadOutResult::kStopped;
  }
  m_setup.m_selected = unit;
  return ReadOutResult::kDone;
}

void CUnitDetector::LogVersions() {
  const CBuildInfo& unit = m_setup.m_unit;
  if (!unit.m_buildKey.empty()) wxLogMessage("build string: %s", unit.m_buildKey);
  for (int slot = 0; slot < VERSION_COUNT; ++slot) {
    if (!unit.m_versions[slot].empty()) {
      wxLogMessage(kVersionLogFormats[slot], unit.m_versions[slot]);
    }
  }
}
