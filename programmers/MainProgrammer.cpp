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
#include "programmers/ResultTexts.h"
#include "serial/UnitProtocol.h"
#include "settings/SettingsBackup.h"
#include "wizard/LongWait.h"
#include "wizard/StepSequence.h"

namespace {

// The ready line of the main-firmware loader. After the boot loader path the dot is left
// unescaped, as that path has always matched it.
const wxChar* const kLoaderReady = wxT("^Main\\.Upgrade=MCU$");
// As a regular expression the bare dot matches any character, so this pattern accepts every line
// the escaped one accepts; WaitForReady in ProgramViaBootLoader uses it.
const wxChar* const kLoaderReadyAfterBootLoader = wxT("^Main.Upgrade=MCU$");

// Why there is no backup when the unit's answer was not whole.
const char* const kSettingsNotAllSent = wxTRANSLATE("the unit did not finish sending them");
// SaveSettings picks this for any read that is neither whole nor kEndless; wxTRANSLATE only marks
// the text for extraction, and the question translates it later with wxGetTranslation.
const char* const kSettingsCut =
    wxTRANSLATE("the unit stopped answering before it had sent them all");

}  // namespace

// The base constructor notes COMPONENT_MAIN as started and binds m_port and m_host to those of
// transfer.
CMainProgrammer::CMainProgrammer(CUpgradeSetup& setup, CModuleTransfer& transfer)
    : CModuleProgrammer(setup, transfer, COMPONENT_MAIN) {}

// Forwards to the host's pause; false means the run is closing, which every caller turns into a
// stop.
bool CMainProgrammer::Pause(int milliseconds) { return m_host.Pause(milliseconds); }

int CMainProgrammer::Run() {
  // Decided once, so the restore after the load runs exactly when the save before it ran; a boot
  // loader recovery or a fast run never touches settings.
  const bool keepSettings = m_setup.m_detectMode == DETECT_NORMAL && !m_setup.m_fast;
  // Kept before SaveSettings overwrites m_settingsBackupPath, so RestoreSettings can put back the
  // path the run knew before this load.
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
      // kRefused records an error for the main component and ends the step without sending a byte
      // of the loader.
      if (saved == SettingsSaved::kStopped) return CModuleTransfer::kStopped;
      if (saved == SettingsSaved::kRefused) {
        m_setup.SetResult(COMPONENT_MAIN, kResultError);
        return kFinishedStep;
      }
    }
    ok = RunUpgrade();
  }
  // Each failed attempt asks first: an adapter question when the port lost its device, else the
  // power-cycle question; only OK leads to another attempt.
  while (!ok) {
    if (m_host.IsClosing()) return CModuleTransfer::kStopped;
    const int answer =
        m_port.LostDevice()
            ? AskForAdapter()
            : m_host.Ask(
                  wxGetTranslation("An error has occured loading the Main firmware.\n\n"
                                   "Using the power switch at the back of the unit, turn off "
                                   "the power, wait at least 5 seconds, turn the power back on, "
                                   "and then wait at least another 5 seconds.  Press OK to retry."),
                  wxGetTranslation("Firmware Load Error - Retry?"), wxOK | wxCANCEL | wxICON_ERROR);
    // Checked again because the question can return while the run is closing; a stop then wins
    // over the answer.
    if (m_host.IsClosing()) return CModuleTransfer::kStopped;
    if (answer != wxOK) {
      wxLogMessage("retry canceled");
      return kFinishedStep;
    }
    wxLogMessage("retry selected");
    // After a power cycle the unit may sit in the Renesas boot loader or in its firmware;
    // RetryAfterPowerCycle tries both.
    ok = RetryAfterPowerCycle();
  }
  // Set before the break, so a stop during the settle or the restore still leaves the load itself
  // recorded.
  m_setup.m_mainProgrammed = true;
  if (!m_transfer.BreakAndSettle()) return CModuleTransfer::kStopped;
  if (keepSettings && !RestoreSettings()) return CModuleTransfer::kStopped;
  // Boot loader and other non-normal detections always finish the step here; only a normal
  // detection can go on to redetect or the next step.
  if (m_setup.m_detectMode != DETECT_NORMAL) return kFinishedStep;
  return m_setup.m_redetect ? kDetectStep : STEP_NEXT;
}

// The first text is for an adapter pulled during the load, the second for one still missing after
// OK; both ask for a power cycle as well.
int CMainProgrammer::AskForAdapter() {
  // The load was cut: only a power cycle brings the unit back to its boot loader.
  return m_transfer.AskForAdapter(
      wxGetTranslation(
          "The USB serial adapter on <PORT> was disconnected while loading the Main firmware."
          "\n\nPlug it in again. Then, using the power switch at the back of the unit, turn off "
          "the power, wait at least 5 seconds, turn the power back on, and then wait at least "
          "another 5 seconds.  Press OK to retry."),
      wxGetTranslation(
          "The USB serial adapter of <PORT> is not connected.\n\nPlug it in again. Then, "
          "using the power switch at the back of the unit, turn off the power, wait at least 5 "
          "seconds, turn the power back on, and then wait at least another 5 seconds.  Press OK "
          "to retry."),
      wxOK | wxCANCEL | wxICON_ERROR, wxOK);
}

CMainProgrammer::SettingsSaved CMainProgrammer::SaveSettings() {
  // A load from a file skips the read-out; the backup still needs the unit's name to be
  // offered again.
  if (m_setup.m_serialNumber.empty()) {
    // Queried only when no serial number is known yet; an empty answer stays empty and the backup
    // is named with it.
    m_setup.m_serialNumber = m_transfer.QueryValue(wxT("Main.Serial"), kQueryTimeoutMs);
    wxLogMessage("serial number: %s", m_setup.m_serialNumber);
  }
  const SettingsRead read = m_setup.m_settings.Retrieve(
      m_port, m_setup.m_unit.m_versions[VERSION_MAIN], m_setup.m_selected.m_choice[CHOICE_DSP],
      m_setup.m_logSettings, [this] { return m_host.IsClosing(); });
  // A stop during the read or just after it leaves no backup and no question.
  if (m_host.IsClosing() || read == SettingsRead::kStopped) return SettingsSaved::kStopped;

  // Before the loader's first byte: from then on the unit's own copy may be gone. Only the
  // unit's whole answer is a backup; a part of it would come back as settings reset.
  const CSettingsBackup backup(m_setup.m_unit.m_model, m_setup.m_serialNumber);
  const wxDateTime now = wxDateTime::Now();
  wxString path = backup.PathFor(now);
  // For a whole read reason only matters if Save fails; Save also receives path and reason, and
  // whatever they hold afterwards goes into the log line and the question.
  wxString reason = read == SettingsRead::kEndless ? kSettingsNotAllSent : kSettingsCut;
  if (read == SettingsRead::kWhole &&
      backup.Save(m_setup.m_settings.GetValues(), now, path, reason)) {
    wxLogMessage("user settings saved to %s", path);
    // Both hold the new file; RestoreSettings later decides whether m_settingsBackupPath keeps it
    // or returns to m_offeredBackupPath.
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
  wxString question;
  if (read == SettingsRead::kWhole) {
    question = wxGetTranslation(
        "The unit's settings could not be saved to <FILE>: <REASON>.\n\nLoad the main firmware "
        "anyway? The settings are then held only in memory until they are restored.");
    question.Replace("<FILE>", path);
  } else {
    // No file holds them, and only the part that was read can go back.
    question = wxGetTranslation(
        "Only <COUNT> of the unit's <TOTAL> settings could be read: <REASON>.\n\nLoad the main "
        "firmware anyway? The settings that were read are restored afterwards; the others go "
        "back to their defaults.");
    // For example 40 reported of 120 known settings reads "Only 40 of the unit's 120 settings".
    question.Replace("<COUNT>", wxString::Format("%zu", m_setup.m_settings.ReportedCount()));
    question.Replace("<TOTAL>", wxString::Format("%zu", m_setup.m_settings.GetValues().size()));
  }
  question.Replace("<REASON>", wxGetTranslation(reason));
  const int answer =
      m_host.Ask(question, wxGetTranslation("User Settings Not Saved"), wxYES_NO | wxICON_WARNING);
  if (m_host.IsClosing()) return SettingsSaved::kStopped;
  // Anything but Yes, a closed dialog included, refuses the load.
  if (answer != wxYES) {
    wxLogMessage("main upgrade not started: user settings not saved");
    return SettingsSaved::kRefused;
  }
  wxLogMessage("main upgrade goes on without a settings backup");
  // kSaved with no file written: m_ownBackupPath stays empty, so the restore has no file of its
  // own to remove.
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
    // Incomplete restore: the path points at this run's file, or is empty when the user went on
    // without one, and the unconfirmed settings are kept for the report.
    m_setup.m_settingsBackupPath = m_ownBackupPath;
    m_setup.m_settingsNotRestored = outcome.unconfirmed;
  } else {
    // Complete restore: the offered path comes back unchanged, and this run's own file is removed;
    // a failed removal is silent.
    m_setup.m_settingsBackupPath = m_offeredBackupPath;
    if (!m_ownBackupPath.empty() && CSettingsBackup::Remove(m_ownBackupPath)) {
      wxLogMessage("removed %s", m_ownBackupPath);
    }
  }
  // The pause follows the restore whatever its outcome; only a closing run makes it false.
  return Pause(LongWait(kAfterRestoreMs));
}

bool CMainProgrammer::RunUpgrade() {
  if (m_setup.m_preserveConfig) {
    // Cleared before the query, so a retry through RunUpgrade never asks for the hardware config a
    // second time.
    m_setup.m_preserveConfig = false;
    wxLogMessage("attempting to preserve hardware config");
    const wxString config = m_transfer.QueryValue(wxT("Video.Config"), kQueryTimeoutMs);
    wxLogMessage("hardware config: %s", config);
    // A config that does not parse leaves the image's hardware config untouched, which the log
    // calls the default.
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

CMainProgrammer::BootStatus CMainProgrammer::ReadStatus(size_t readMax) {
  m_port.WriteByte(kReadStatus);
  uint8_t bytes[kStatusReadMax] = {};
  size_t received = 0;
  // readMax is clamped to the buffer; bytes never received stay zero, so a silent boot loader
  // reports srd and srd1 as 00.
  m_port.Read(bytes, std::min(readMax, sizeof bytes), &received, kStatusTimeoutMs);
  BootStatus status;
  // Only exactly kStatusBytes counts as complete, so both a short answer and a longer one that
  // filled more of the buffer are not.
  status.complete = received == kStatusBytes;
  status.srd = bytes[0];
  status.srd1 = bytes[1];
  return status;
}

bool CMainProgrammer::ReadVersion(wxString& version) {
  m_port.WriteByte(kVersionOutput);
  // The version is a fixed count of bytes with no terminator, so it is converted with an explicit
  // length.
  char text[kVersionBytes];
  if (!m_port.Read(text, sizeof text, kCommandAnswerTimeoutMs)) return false;
  version = wxString::From8BitData(text, sizeof text);
  return true;
}

bool CMainProgrammer::SetFastBaudRate() {
  m_port.WriteByte(kSet57600);
  if (!m_port.ExpectByte(kSet57600, kCommandAnswerTimeoutMs)) return false;
  // The port changes rate only after the echo arrived at the old one; without the echo it stays
  // where it was.
  m_port.SetBaudRate(kFastBaud);
  return true;
}

CMainProgrammer::BootStatus CMainProgrammer::CheckId() {
  const BuiltinBlob id = GetBuiltin(BuiltinId::mcu_id_code);
  // Layout: command byte, the 24-bit address low byte first, then a one-byte length and the ID
  // bytes; an address of 0x012345 goes out as 45 23 01.
  std::vector<uint8_t> command = {
      kIdCheck, static_cast<uint8_t>(kIdAddress), static_cast<uint8_t>(kIdAddress >> 8),
      static_cast<uint8_t>(kIdAddress >> 16), static_cast<uint8_t>(id.size)};
  command.insert(command.end(), id.data, id.data + id.size);
  m_port.Write(command.data(), command.size());
  return ReadStatus(kStatusBytes);
}

void CMainProgrammer::DownloadRamProgram() {
  const BuiltinBlob program = GetBuiltin(BuiltinId::mcu_ram_program);
  uint8_t sum = 0;
  // One-byte sum that wraps: bytes F0 and 20 give 10. The size goes as 16 bits, low byte first; no
  // answer is read, ProgramViaBootLoader waits instead.
  for (uint32_t i = 0; i < program.size; ++i) sum = static_cast<uint8_t>(sum + program.data[i]);
  std::vector<uint8_t> command = {kDownload, static_cast<uint8_t>(program.size),
                                  static_cast<uint8_t>(program.size >> 8), sum};
  command.insert(command.end(), program.data, program.data + program.size);
  m_port.Write(command.data(), command.size());
}

bool CMainProgrammer::SyncBootLoader() {
  m_port.SetBaudRate(kSyncBaud);
  // Purged after the rate change, so bytes received at the old rate cannot pass for the echo.
  m_port.Purge();
  for (int attempt = 0; attempt < kSyncAttempts; ++attempt) {
    if (attempt > 0 && !Pause(LongWait(kSyncRetryPauseMs))) return false;
    for (int i = 0; i < kSyncByteCount; ++i) {
      m_port.WriteByte(kSyncByte);
      if (!Pause(kSyncBytePauseMs)) return false;
    }
    m_port.WriteByte(kSet9600);
    // The wait includes the port's extra latency, since the echo is checked with no timeout of its
    // own.
    if (!Pause(kEchoWaitMs + m_port.ExtraLatencyMs())) return false;
    // Only an echo that is already here counts.
    if (!m_port.ExpectByte(kSet9600, 0)) continue;
    // The echo alone is not enough: a ready status after it ends the sync.
    if (ReadStatus(kStatusReadMax).Ready()) {
      wxLogMessage("synced with Renesas boot loader");
      return true;
    }
  }
  return false;
}

bool CMainProgrammer::ProgramViaBootLoader() {
  wxString version;
  // Only logged: an unreadable version does not stop the recovery.
  if (ReadVersion(version)) {
    wxLogMessage("Renesas boot loader version: %s", version);
  } else {
    wxLogMessage("could not determine Renesas boot loader version");
  }
  if (!SetFastBaudRate()) return Fail("error setting boot loader to 57600", kResultError);
  const BootStatus status = CheckId();
  if (!status.IdVerified()) {
    return Fail(
        wxString::Format("read invalid boot loader status: %02X %02X", status.srd, status.srd1),
        kResultError);
  }
  DownloadRamProgram();

  // The RAM program needs this time to start before the port moves to its rate and receives the
  // loader.
  if (!Pause(kRamProgramStartMs)) return false;
  m_port.SetBaudRate(kLoaderBaud);
  const BuiltinBlob loader = GetBuiltin(BuiltinId::loader_mcu);
  m_port.Write(loader.data, loader.size);
  if (!m_transfer.WaitForReady(kLoaderReadyAfterBootLoader, kLoaderReadyTimeoutMs)) {
    return Fail("download boot loader error", kResultError);
  }
  wxLogMessage("download boot loader OK");
  return ProgramMain();
}

bool CMainProgrammer::RetryAfterPowerCycle() {
  // Reset first: the failed attempt may have left the gauge part-way.
  m_host.SetGauge(0);
  if (SyncBootLoader()) return ProgramViaBootLoader();
  if (m_host.IsClosing()) return false;
  // SyncBootLoader left the port at the sync rate; the firmware answers at the loader rate.
  m_port.SetBaudRate(kLoaderBaud);
  // Any non-empty model answer means the unit runs its own firmware, so the normal path is taken.
  if (!m_transfer.QueryValue(wxT("Main.Model"), kQueryTimeoutMs).empty()) return RunUpgrade();
  return Fail("no response from unit", kResultError);
}

bool CMainProgrammer::ProgramMain() {
  const size_t length = m_setup.m_mcu.GetImageSize(0);
  const uint8_t* image = m_setup.m_mcu.GetImageData(0);
  // The transfer sends whole blocks only, so an image that is not a multiple of kBlockBytes is
  // refused before anything is sent.
  if (image == nullptr || length == 0 || length % kBlockBytes != 0) {
    return Fail(wxString::Format("main firmware image of %zu bytes cannot be sent", length),
                kResultError);
  }
  const size_t blockCount = length / kBlockBytes;

  // The diagnostic "pages" option stops the transfer early on purpose.
  const int pages = m_setup.m_pages;
  size_t stopAfter = blockCount;
  std::vector<uint8_t> erased;
  const uint8_t* data = image;
  // Example with 256 blocks: pages 2 gives stopAfter 4 and an erased copy whose top 2 blocks are
  // real; pages 10 sends the top 10 blocks of the image itself.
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
  // The last sendBytes of data go, so a shortened transfer still sends the top of the image.
  if (!m_transfer.SendBlocks(data + length - sendBytes, sendBytes, kBlockBytes, kWindowBytes,
                             kAckTimeoutMs, CModuleTransfer::BlockOrder::kTopDown)) {
    // A closing wizard is no load error.
    if (m_host.IsClosing()) return false;
    return Fail("programming error", kResultProgramError);
  }
  // A deliberately short transfer returns false without recording a failure, so Run then asks
  // whether to retry.
  if (stopAfter < blockCount) {
    Pause(LongWait(kPagesStopPauseMs));
    return false;
  }
  wxLogMessage("program OK");

  // The CRC-32 covers data, which for a full transfer is always the image itself.
  if (!m_transfer.VerifyChecksum(Crc32(data, length), kChecksumTimeoutMs)) {
    return Fail("checksum error", kResultChecksumError);
  }
  wxLogMessage("checksum OK");
  return Succeed("main upgrade completed successfully",
                 wxGetTranslation("Main Firmware Loaded Successfully"));
}
