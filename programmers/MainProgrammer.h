// Loading the main microcontroller's firmware, without any window: the normal path through
// the unit's firmware, the path through the Renesas serial boot loader, the retry after a
// power cycle and the image transfer they share, with the user settings saved before and
// restored after. The main firmware step runs it on its worker.
#pragma once

#include <cstdint>

#include "programmers/ModuleProgrammer.h"

class CMainProgrammer : private CModuleProgrammer {
 public:
  // The rate of the unit's firmware, and of the RAM program the Renesas boot loader runs,
  // which takes the main-firmware loader once it has set itself up.
  static constexpr int kLoaderBaud = 115200;
  static constexpr int kRamProgramStartMs = 200;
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
