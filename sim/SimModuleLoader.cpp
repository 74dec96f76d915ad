// Boot handshake of the simulated unit: the module loader's length, the ready line and
// the hand-over to the module's piece, with the stage faults.
#include "sim/SimModuleLoader.h"

#include <algorithm>

namespace {

// The unit's lines end with CR LF, as its text protocol's.
std::string Frame(const std::string& line) { return line + "\r\n"; }

}  // namespace

// Info indexes this table by the enum's value, so the rows follow CSimModule's order. The ten
// loader lengths are distinct, so a length names at most one module.
const std::array<CSimModuleInfo, 10>& CSimModuleLoader::Modules() {
  static const std::array<CSimModuleInfo, 10> kModules = {{
      {CSimModule::kMcu, 2815, "Main.Upgrade=MCU", "module MCU"},
      {CSimModule::kLcd, 1527, "Main.Upgrade=LCD", "module LCD"},
      {CSimModule::kDsp, 2011, "Main.Upgrade=DSP", "module DSP"},
      {CSimModule::kDq34, 1733, "Main.Upgrade=DQ34", "module DQ34"},
      {CSimModule::kLw82, 2429, "Main.Upgrade=LW82", "module LW82"},
      {CSimModule::kLw82r, 2573, "Main.Upgrade=LW82R", "module LW82R"},
      {CSimModule::kZp61, 2163, "Main.Upgrade=ZP61", "module ZP61"},
      {CSimModule::kVideoMcu, 2559, "Video.Upgrade=MCU", "module Video MCU"},
      {CSimModule::kVideoVxp, 4339, "Video.Upgrade=VXP", "module Video VXP"},
      {CSimModule::kLumora, 2191, "Main.Upgrade=Lumora", "module Lumora"},
  }};
  return kModules;
}

const CSimModuleInfo& CSimModuleLoader::Info(CSimModule module) {
  return Modules()[static_cast<size_t>(module)];
}

// A linear search that returns the first row whose loader length matches.
const CSimModuleInfo* CSimModuleLoader::ByLoaderLength(size_t length) {
  for (const CSimModuleInfo& info : Modules()) {
    if (info.loaderBytes == length) return &info;
  }
  return nullptr;
}

CSimModuleLoader::CSimModuleLoader() : CSimModulePiece(kPieceName) {}

void CSimModuleLoader::Register(CSimModule module) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_registered.insert(module);
}

void CSimModuleLoader::SetFault(CSimLoadFault fault) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_fault = fault;
}

std::vector<size_t> CSimModuleLoader::LoaderLengths() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lengths;
}

// Any value other than "Boot" returns false so the caller handles it. Main-only mode is cleared
// here. Under kSilentAfterBoot or kNoUpgradeOk the OK line is withheld, but the line still
// switches to this piece, so a loader that arrives anyway is counted.
bool CSimModuleLoader::OnUpgradeCommand(CSimLink& link, const std::string& value) {
  if (value != kBootValue) return false;
  CSimLoadFault fault;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    fault = m_fault;
    m_mainOnly = false;
  }
  Record(link, CSimEventKind::kStage, "boot");
  if (fault == CSimLoadFault::kSilentAfterBoot || fault == CSimLoadFault::kNoUpgradeOk) {
    Record(link, CSimEventKind::kFault, "no Main.Upgrade=OK");
  } else {
    link.Send(Frame(kUpgradeOkLine));
    link.Transcript().Add(CSimEventKind::kSentLine, kUpgradeOkLine, link.SlaveBaud());
  }
  return link.SwitchTo(kPieceName);
}

void CSimModuleLoader::ExpectMainLoader(bool withReadyLine) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mainOnly = true;
  m_mainReadyLine = withReadyLine;
}

// Each hand-over starts a fresh count, with no decision due until the first byte arrives.
void CSimModuleLoader::OnStart(CSimLink&) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_count = 0;
  m_decideAt = Clock::time_point::max();
}

// A character takes ten bit times: at 115200 baud, 4 characters are 400000000000 / 115200 = 347222
// ns. An unknown or non-positive rate falls back to 1 ms.
CSimModuleLoader::Clock::duration CSimModuleLoader::QuietGap(const CSimLink& link) const {
  constexpr auto kUnknownRateGap = std::chrono::milliseconds(1);
  const int baud = link.SlaveBaud();
  if (baud <= 0) return kUnknownRateGap;
  return std::chrono::duration_cast<Clock::duration>(
      std::chrono::nanoseconds(1000000000LL * 10 * kQuietCharacters / baud));
}

// The bytes themselves are discarded; only the count and the arrival time are kept. Each chunk
// pushes the decision one quiet gap past its arrival.
void CSimModuleLoader::OnData(CSimLink& link, const uint8_t*, size_t size) {
  const Clock::duration gap = QuietGap(link);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_count += size;
  m_lastByte = Clock::now();
  m_decideAt = m_lastByte + gap;
}

CSimPiece::Clock::time_point CSimModuleLoader::ModuleTimer() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_decideAt;
}

void CSimModuleLoader::OnModuleTimer(CSimLink& link, Clock::time_point now) {
  // Before deciding, the handler checks that no more bytes are waiting on the link.
  if (link.ReceivePending()) {
    // More of the loader waits to be carried: not quiet yet.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_decideAt = now + QuietGap(link);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A count that matches no module waits until kUnknownLengthQuiet has passed since the last
    // byte, in case more pieces of the loader follow. After that the count is decided on and
    // refused.
    if (!ByLoaderLength(m_count) && now < m_lastByte + kUnknownLengthQuiet) {
      m_decideAt = m_lastByte + kUnknownLengthQuiet;
      return;
    }
  }
  Decide(link);
}

void CSimModuleLoader::Decide(CSimLink& link) {
  size_t count;
  CSimLoadFault fault;
  bool registered = false;
  bool mainOnly;
  bool mainReadyLine;
  const CSimModuleInfo* info;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Clearing the deadline stops the timer from firing again. The length is logged whether the
    // loader is then taken or refused.
    m_decideAt = Clock::time_point::max();
    count = m_count;
    fault = m_fault;
    mainOnly = m_mainOnly;
    mainReadyLine = m_mainReadyLine;
    m_lengths.push_back(count);
    info = ByLoaderLength(count);
    registered = info && m_registered.count(info->module) != 0;
  }
  const std::string loader = "loader of " + std::to_string(count) + " bytes";
  // In main-only mode only the MCU loader is accepted, and the RAM program's own ready-line fault
  // applies. The handshake fault set by SetFault is skipped in this mode because of the !mainOnly
  // guard below.
  if (mainOnly) {
    // The boot loader's RAM program knows the main-firmware loader only.
    if (!info || info->module != CSimModule::kMcu) {
      Fail(link, loader + ": the RAM program takes the main-firmware loader only");
      return;
    }
    if (!mainReadyLine) {
      Fail(link, loader + ": no ready line", CSimEventKind::kFault);
      return;
    }
  }
  if (!info) {
    Fail(link, loader + ": no module has that length");
    return;
  }
  // A known length whose module has no registered piece is refused, naming the ready line it would
  // have sent.
  if (!registered) {
    Fail(link, loader + " (" + info->readyLine + "): no module piece");
    return;
  }
  if (!mainOnly &&
      (fault == CSimLoadFault::kSilentAfterBoot || fault == CSimLoadFault::kNoReadyLine)) {
    Fail(link, loader + ": no ready line", CSimEventKind::kFault);
    return;
  }
  // The ready line goes out before the hand-over, so the module's piece sees only the bytes that
  // follow it.
  Record(link, CSimEventKind::kStage, loader + ", ready " + info->readyLine);
  link.Send(Frame(info->readyLine));
  link.Transcript().Add(CSimEventKind::kSentLine, info->readyLine, link.SlaveBaud());
  HandOver(link, info->pieceName);
}
