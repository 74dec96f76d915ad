// Loading the main microcontroller's firmware, without any window: the normal path through
// the unit's firmware, the path through the Renesas serial boot loader, the retry after a
// power cycle and the image transfer they share, with the user settings saved before and
// restored after. The main firmware step runs it on its worker.
#pragma once

#include <cstdint>

#include "programmers/ModuleProgrammer.h"

class CMainProgrammer : private CModuleProgrammer {
 public:
  // Renesas serial boot loader.
  static constexpr int kSyncAttempts = 2;
  static constexpr int kSyncBaud = 9600;
  static constexpr int kFastBaud = 57600;
  static constexpr int kLoaderBaud = 115200;
  static constexpr uint8_t kSyncByte = 0x00;
  static constexpr int kSyncByteCount = 16;
  static constexpr int kSyncBytePauseMs = 20;  // lets the automatic bit-rate adjustment see each
  static constexpr uint8_t kSet9600 = 0xB0;
  static constexpr int kEchoWaitMs = 100;
  static constexpr uint8_t kReadStatus = 0x70;
  static constexpr int kStatusTimeoutMs = 1000;
  static constexpr size_t kStatusBytes = 2;  // SRD, SRD1
  // While syncing, a longer read shows a boot loader that says more than its status.
  static constexpr size_t kStatusReadMax = 256;
  static constexpr int kSyncRetryPauseMs = 2000;
  static constexpr uint8_t kVersionOutput = 0xFB;
  static constexpr size_t kVersionBytes = 8;
  static constexpr uint8_t kSet57600 = 0xB3;
  static constexpr int kCommandAnswerTimeoutMs = 1000;
  static constexpr uint8_t kIdCheck = 0xF5;
  static constexpr uint32_t kIdAddress = 0x0FFFDF;
  static constexpr uint8_t kDownload = 0xFA;
  static constexpr uint8_t kSrdReady = 0x80;        // SRD bit 7
  static constexpr uint8_t kSrd1IdVerified = 0x0C;  // SRD1 bits 2 and 3
  static constexpr int kRamProgramStartMs = 200;    // the RAM program sets itself up
  static constexpr int kLoaderReadyTimeoutMs = 1000;

  // Main-firmware loader.
  static constexpr size_t kBlockBytes = 1024;
  static constexpr size_t kWindowBytes = 8 * kBlockBytes;  // 8 blocks unacknowledged
  static constexpr int kAckTimeoutMs = 10000;

  // Settings restore.
  static constexpr int kAfterRestoreMs = 1000;
  // The diagnostic "pages" option: blocks sent before a deliberately short transfer stops,
  // and the pause after it.
  static constexpr int kPagesMinBlocks = 4;
  static constexpr int kPagesStopPauseMs = 3000;

  CMainProgrammer(CUpgradeSetup& setup, CModuleTransfer& transfer);

  // The whole load: settings saved, the attempts with the power-cycle question between
  // them, settings restored. Redetect when the load changed the build of a unit in normal
  // operation; Next also after a unit was brought back from its boot loader or recovery
  // firmware.
  ProgrammerOutcome Run();

  // The normal path: the unit's firmware takes the main-firmware loader.
  bool RunUpgrade();
  // Contact with the boot loader at 9600 baud: sync bytes, the bit-rate echo, a ready status.
  bool SyncBootLoader();
  // From the version query to the end of the transfer, through the boot loader.
  bool ProgramViaBootLoader();
  // After the user power-cycled the unit: the boot loader if it answers, else the firmware.
  bool RetryAfterPowerCycle();
  // The image transfer and its checksum, once the main-firmware loader runs.
  bool ProgramMain();

 private:
  enum class SettingsSaved { kSaved, kRefused, kStopped };

  // The boot loader's status registers; complete when exactly their two bytes came.
  struct BootStatus {
    bool complete = false;
    uint8_t srd = 0;
    uint8_t srd1 = 0;
    bool Ready() const { return complete && (srd & kSrdReady) != 0; }
    bool IdVerified() const { return Ready() && (srd1 & kSrd1IdVerified) == kSrd1IdVerified; }
  };

  // One function per boot loader command, in the order the boot loader path uses them.
  // Reads up to readMax bytes within kStatusTimeoutMs.
  BootStatus ReadStatus(size_t readMax);
  // The boot loader's 8-byte version text; false when it did not all come.
  bool ReadVersion(wxString& version);
  // Asks for 57600 baud and, once it is echoed, switches the port.
  bool SetFastBaudRate();
  // Sends the built-in ID code; the status read after it says whether it matched.
  BootStatus CheckId();
  // Sends the built-in RAM program with its length and 8-bit sum; the boot loader starts it.
  void DownloadRamProgram();

  bool Pause(int milliseconds);
  // Reads the settings and writes the backup; when that fails, asks whether to load without
  // one (an automatic run does not). kSaved also when the user chose to go on without it.
  SettingsSaved SaveSettings();
  // False when the run closed during the pause after it.
  bool RestoreSettings();

  // The backup this run saved before loading (empty when none was written), and the one
  // the run knew of before (an offered file whose restore was incomplete): a restore of
  // this run's settings removes only its own.
  wxString m_ownBackupPath;
  wxString m_offeredBackupPath;
};
