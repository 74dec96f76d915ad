// The main microcontroller's firmware load.
#include "programmers/MainProgrammer.h"

#include <wx/datetime.h>
#include <wx/defs.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <vector>

#include "data/BuiltinData.h"
#include "planning/UpgradeSetup.h"
#include "programmers/Crc32.h"
#include "run/Failure.h"
#include "run/LongWait.h"
#include "serial/RomBootLoader.h"
#include "serial/UnitProtocol.h"
#include "settings/SettingsBackup.h"

namespace {

// The ready line of the main-firmware loader. After the boot loader path the dot is left
// unescaped, as that path has always matched it.
const wxChar* const kLoaderReady = wxT("^Main\\.Upgrade=MCU$");
const wxChar* const kLoaderReadyAfterBootLoader = wxT("^Main.Upgrade=MCU$");

// Why there is no backup when the unit's answer was not whole.
const char* const kSettingsNotAllSent = wxTRANSLATE("the unit did not finish sending them");
const char* const kSettingsCut =
    wxTRANSLATE("the unit stopped answering before it had sent them all");

}  // namespace

CMainProgrammer::CMainProgrammer(CUpgradeSetup& setup, CModuleTransfer& transfer)
    : CModuleProgrammer(setup, transfer, COMPONENT_MAIN) {}

bool CMainProgrammer::Pause(int milliseconds) { return m_host.Pause(milliseconds); }

ProgrammerOutcome CMainProgrammer::Run() {
  const bool keepSettings = m_setup.m_detectMode == DETECT_NORMAL && !m_setup.m_fast;
  m_offeredBackupPath = m_setup.m_settingsBackupPath;
  m_ownBackupPath.clear();
  bool ok;
  if (m_setup.m_detectMode == DETECT_BOOT_LOADER) {
    wxLogMessage("start main recover");
    ok = ProgramViaBootLoader();
  } else {
    wxLogMessage("start main upgrade");
    if (keepSettings) {
      const SettingsSaved saved = SaveSettings();
      if (saved == SettingsSaved::kStopped) return ProgrammerOutcome::Stopped;
      if (saved == SettingsSaved::kRefused) {
        Fail(Failure::Refused);
        return ProgrammerOutcome::GiveUp;
      }
    }
    ok = RunUpgrade();
  }
  while (!ok) {
    if (m_host.IsClosing()) return ProgrammerOutcome::Stopped;
    const Answer answer = m_port.LostDevice() ? m_transfer.AskForAdapter(
                                                    Question::AdapterGoneMain,
                                                    Question::AdapterStillGoneMain, QuestionFacts())
                                              : m_host.Ask(Question::RetryMain, QuestionFacts());
    if (m_host.IsClosing()) return ProgrammerOutcome::Stopped;
    if (answer != Answer::Yes) {
      wxLogMessage("retry canceled");
      return ProgrammerOutcome::GiveUp;
    }
    wxLogMessage("retry selected");
    ok = RetryAfterPowerCycle();
  }
  m_setup.m_mainProgrammed = true;
  if (!m_transfer.BreakAndSettle()) return ProgrammerOutcome::Stopped;
  if (keepSettings && !RestoreSettings()) return ProgrammerOutcome::Stopped;
  return m_setup.m_redetect && m_setup.m_detectMode == DETECT_NORMAL ? ProgrammerOutcome::Redetect
                                                                     : ProgrammerOutcome::Next;
}

CMainProgrammer::SettingsSaved CMainProgrammer::SaveSettings() {
  // A load from a file skips the read-out; the backup still needs the unit's name to be
  // offered again.
  if (m_setup.m_serialNumber.empty()) {
    m_setup.m_serialNumber = m_transfer.QueryValue(wxT("Main.Serial"), kQueryTimeoutMs);
    wxLogMessage("serial number: %s", m_setup.m_serialNumber);
  }
  const SettingsRead read = m_setup.m_settings.Retrieve(
      m_port, m_setup.m_unit.m_versions[VERSION_MAIN], m_setup.m_selected.m_choice[CHOICE_DSP],
      m_setup.m_logSettings, [this] { return m_host.IsClosing(); });
  if (m_host.IsClosing() || read == SettingsRead::kStopped) return SettingsSaved::kStopped;

  // Before the loader's first byte: from then on the unit's own copy may be gone. Only the
  // unit's whole answer is a backup; a part of it would come back as settings reset.
  const CSettingsBackup backup(m_setup.m_unit.m_model, m_setup.m_serialNumber);
  const wxDateTime now = wxDateTime::Now();
  wxString path = backup.PathFor(now);
  wxString reason = read == SettingsRead::kEndless ? kSettingsNotAllSent : kSettingsCut;
  if (read == SettingsRead::kWhole &&
      backup.Save(m_setup.m_settings.GetValues(), now, path, reason)) {
    wxLogMessage("user settings saved to %s", path);
    m_ownBackupPath = path;
    m_setup.m_settingsBackupPath = path;
    return SettingsSaved::kSaved;
  }
  wxLogMessage("could not save user settings to %s: %s", path, reason);
  // Nobody watches an automatic run: it must not load without the backup it promised.
  if (m_setup.m_auto) {
    wxLogMessage("main upgrade not started: user settings not saved");
    return SettingsSaved::kRefused;
  }
  // No file holds a cut read, and only the part that was read can go back.
  QuestionFacts facts;
  facts.file = path;
  facts.reason = wxGetTranslation(reason);
  facts.count = m_setup.m_settings.ReportedCount();
  facts.total = m_setup.m_settings.GetValues().size();
  const Answer answer = m_host.Ask(
      read == SettingsRead::kWhole ? Question::SettingsNotSaved : Question::SettingsCut, facts);
  if (m_host.IsClosing()) return SettingsSaved::kStopped;
  if (answer != Answer::Yes) {
    wxLogMessage("main upgrade not started: user settings not saved");
    return SettingsSaved::kRefused;
  }
  wxLogMessage("main upgrade goes on without a settings backup");
  return SettingsSaved::kSaved;
}

bool CMainProgrammer::RestoreSettings() {
  m_host.SetLabel(wxGetTranslation("Restoring user settings..."));
  const SettingsRestoreOutcome outcome = m_setup.m_settings.Restore(
      m_port, [this](int percent) { m_host.SetGauge(percent); }, m_setup.m_logSettings,
      [this] { return m_host.IsClosing(); });
  // This run's file goes only once the unit has every setting of it back; otherwise it is
  // the only copy. A file offered earlier in the run is no concern of this restore: what it
  // says about that file stands.
  if (!outcome.Complete()) {
    m_setup.m_settingsBackupPath = m_ownBackupPath;
    m_setup.m_settingsNotRestored = outcome.unconfirmed;
  } else {
    m_setup.m_settingsBackupPath = m_offeredBackupPath;
    if (!m_ownBackupPath.empty() && CSettingsBackup::Remove(m_ownBackupPath)) {
      wxLogMessage("removed %s", m_ownBackupPath);
    }
  }
  return Pause(LongWait(kAfterRestoreMs));
}

bool CMainProgrammer::RunUpgrade() {
  if (m_setup.m_preserveConfig) {
    m_setup.m_preserveConfig = false;
    wxLogMessage("attempting to preserve hardware config");
    const wxString config = m_transfer.QueryValue(wxT("Video.Config"), kQueryTimeoutMs);
    wxLogMessage("hardware config: %s", config);
    if (m_setup.m_selected.ParseConfig(config)) {
      wxLogMessage("hardware config OK");
      m_setup.m_mcu.SetHardwareConfig(m_setup.m_selected.m_config);
    } else {
      wxLogMessage("hardware config error, using default");
    }
  }
  if (!DownloadLoader(BuiltinId::loader_mcu, kLoaderReady)) return false;
  return ProgramMain();
}

bool CMainProgrammer::SyncBootLoader() {
  m_port.SetBaudRate(CRomBootLoader::kSyncBaud);
  const CRomBootLoader::Pauses pauses = {[this](int ms) { return Pause(ms); },
                                         [this](int ms) { return Pause(LongWait(ms)); }};
  if (!CRomBootLoader::Sync({&m_port}, pauses)) return false;
  wxLogMessage("synced with Renesas boot loader");
  return true;
}

bool CMainProgrammer::ProgramViaBootLoader() {
  CRomBootLoader chip(m_port);
  wxString version;
  if (chip.ReadVersion(version)) {
    wxLogMessage("Renesas boot loader version: %s", version);
  } else {
    wxLogMessage("could not determine Renesas boot loader version");
  }
  if (!chip.SetFastBitRate()) return Fail(Failure::NoAnswer, "error setting boot loader to 57600");
  const BuiltinBlob id = GetBuiltin(BuiltinId::mcu_id_code);
  const CRomBootLoader::Status status = chip.CheckId(id.data, id.size);
  if (!status.IdVerified()) {
    return Fail(Failure::NoAnswer, wxString::Format("read invalid boot loader status: %02X %02X",
                                                    status.srd, status.srd1));
  }
  const BuiltinBlob program = GetBuiltin(BuiltinId::mcu_ram_program);
  chip.Download(program.data, program.size);

  if (!Pause(kRamProgramStartMs)) return false;
  m_port.SetBaudRate(kLoaderBaud);
  const BuiltinBlob loader = GetBuiltin(BuiltinId::loader_mcu);
  m_port.Write(loader.data, loader.size);
  if (!m_transfer.WaitForReady(kLoaderReadyAfterBootLoader, kLoaderReadyTimeoutMs)) {
    return Fail(Failure::Loader);
  }
  wxLogMessage("download boot loader OK");
  return ProgramMain();
}

bool CMainProgrammer::RetryAfterPowerCycle() {
  m_host.SetGauge(0);
  if (SyncBootLoader()) return ProgramViaBootLoader();
  if (m_host.IsClosing()) return false;
  m_port.SetBaudRate(kLoaderBaud);
  if (!m_transfer.QueryValue(wxT("Main.Model"), kQueryTimeoutMs).empty()) return RunUpgrade();
  return Fail(Failure::NoAnswer);
}

bool CMainProgrammer::ProgramMain() {
  const size_t length = m_setup.m_mcu.GetImageSize(0);
  const uint8_t* image = m_setup.m_mcu.GetImageData(0);
  if (image == nullptr || length == 0 || length % kBlockBytes != 0) {
    return Fail(Failure::Image,
                wxString::Format("main firmware image of %zu bytes cannot be sent", length));
  }
  const size_t blockCount = length / kBlockBytes;

  // The diagnostic "pages" option stops the transfer early on purpose.
  const int pages = m_setup.m_pages;
  size_t stopAfter = blockCount;
  std::vector<uint8_t> erased;
  const uint8_t* data = image;
  if (pages >= 0 && static_cast<size_t>(pages) < blockCount) {
    stopAfter = std::max<size_t>(pages, kPagesMinBlocks);
    if (pages < kPagesMinBlocks) {
      // All erased except the top pages KiB, which go first.
      erased.assign(image, image + length);
      std::fill(erased.begin(), erased.end() - pages * kBlockBytes, kErased);
      data = erased.data();
    }
    wxLogMessage(
        "warning: pages option %d: the transfer stops after %zu blocks and leaves "
        "the unit without complete main firmware",
        pages, stopAfter);
  }

  // From the top of the image down: the vectors and the configuration word go first.
  const size_t sendBytes = stopAfter * kBlockBytes;
  if (!m_transfer.SendBlocks(data + length - sendBytes, sendBytes, kBlockBytes, kWindowBytes,
                             kAckTimeoutMs, CModuleTransfer::BlockOrder::kTopDown)) {
    return Fail(Failure::Transfer);
  }
  if (stopAfter < blockCount) {
    Pause(LongWait(kPagesStopPauseMs));
    return false;
  }
  wxLogMessage("program OK");

  if (!m_transfer.VerifyChecksum(Crc32(data, length), kChecksumTimeoutMs)) {
    return Fail(Failure::Checksum);
  }
  wxLogMessage("checksum OK");
  return Succeed("main upgrade completed successfully",
                 wxGetTranslation("Main Firmware Loaded Successfully"));
}
