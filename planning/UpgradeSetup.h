// The one record that carries a loader run from start to finish: options, the port, how the
// unit was found, what it reported and what is to be loaded, the catalogue entries, the saved
// user settings and the per-component results. Owned by the wizard dialog.
#pragma once

#include <wx/datetime.h>
#include <wx/string.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "catalogue/BuildInfo.h"
#include "catalogue/FirmwareCatalogue.h"
#include "serial/ComPort.h"
#include "settings/UnitSettings.h"

// How the unit was found.
enum DetectMode { DETECT_NORMAL = 0, DETECT_BOOT_LOADER = 1, DETECT_RECOVERY = 2 };

// The model-family name shown before a unit is known.
extern const wxChar* const kModelFamily;

class CUpgradeSetup {
 public:
  CUpgradeSetup();
  virtual ~CUpgradeSetup();
  CUpgradeSetup(const CUpgradeSetup&) = delete;
  CUpgradeSetup& operator=(const CUpgradeSetup&) = delete;

  // Forgets what an earlier detection found; keeps the options, forced values and the port.
  // A new pass starts (StartRun).
  void ResetState();

  // The start of a pass: its start time, and no component timed yet. Detection calls it
  // whenever it starts afresh, also where it keeps the state (program-from-file mode).
  void StartRun();
  // The programmer of kind starts an attempt; a component's time runs from its first
  // attempt of the pass.
  void NoteComponentStarted(int kind);
  // Records kind's result text; the component's time runs to its last result.
  void SetResult(int kind, const wxString& text);

  // true = start the wizard, false = end the program: the help was asked for or shown for
  // an option it does not know (m_showHelp), or a file or value could not be used
  // (m_showError). argv[0] is the program path. The options are kCommandLineOptions.
  bool ParseCommandLine(int argc, wxChar** argv);

  // Chooses the catalogue entries for m_selected; false when its build has no release.
  bool SelectFirmware();
  // The hardware to load for is settled: confirmed on the hardware pages, or taken as
  // detection or the command line left it where no page asks. Drops mezzanine bits a
  // video board other than the HV9 cannot have, chooses the catalogue entries and, when the
  // configuration word is not the unit's, plans a detection after the main firmware.
  void SettleHardware();

  // The detected model once a unit is known, otherwise the model-family name.
  wxString ModelName() const;
  // text with every "<MODEL>" replaced by ModelName().
  wxString ExpandModel(const wxString& text) const;

  // --- The options the command line gave (ParseCommandLine); they do not change after
  // start-up, except that the main MCU programmer clears m_preserveConfig once it has read
  // the unit's configuration, and the not-found step forgets a forced port that led nowhere.
  bool m_logSettings = false;
  bool m_fast = false;
  bool m_auto = false;
  bool m_fromFile = false;
  bool m_preserveConfig = false;
  int m_pages = -1;
  wxString m_forcedModel;
  wxString m_forcedPort;
  // The file "-report" names for the run's report; empty for none.
  wxString m_reportPath;

  // --- The facts read from the unit by detection; ResetState forgets them, except where the
  // unit is (the port, its name).
  wxString m_portName;
  std::unique_ptr<CComPort> m_port;  // null or the open port the unit was found on
  // A unit was found in this pass, and m_detectMode says how; until then that is unknown.
  bool m_unitFound = false;
  int m_detectMode = DETECT_NORMAL;
  // Why the latest detection found nothing, when it knows more than "nothing answered"
  // (ports that would not open, no ports at all, a unit lost mid-way); shown by the
  // not-found step above its usual advice. Empty otherwise.
  wxString m_notFoundReason;
  CBuildInfo m_unit;        // as the unit reported it
  // The unit answered its configuration word (m_unit.m_config); without an answer the word
  // there is no fact about the unit.
  bool m_configRead = false;
  wxString m_serialNumber;  // the unit's "Main.Serial" answer; empty when not asked or none
  // The unit named no build the loader knows, so detection assumed one: its hardware needs a
  // person's confirmation before anything is loaded for it.
  bool m_buildAssumed = false;
  CUnitSettings m_settings;  // the unit's user settings, once saved

  // --- The plan: what is to be loaded, for which hardware and from which images. The steps
  // change it where the user chooses (a page's Next), never while deciding whether a page
  // is shown.
  // The port the port step preselects once: a port given with "-com" that led nowhere.
  wxString m_preselectedPort;
  CBuildInfo m_selected;  // the hardware to load firmware for
  // The main firmware's build will change: after the main MCU, detection runs again.
  bool m_redetect = false;
  bool m_load[COMPONENT_COUNT] = {};  // indexed by ComponentKind, as m_result
  // One instance of every catalogue class; the members below name them as the steps use them.
  CFirmwareCatalogue m_catalogue;
  CUpgradeDataMCU& m_mcu = m_catalogue.m_mcu;
  CUpgradeDataLCDQ86& m_lcd = m_catalogue.m_lcd;
  CUpgradeDataDSP& m_dsp = m_catalogue.m_dsp;
  CUpgradeDataDQ34& m_dq34 = m_catalogue.m_dq34;
  CUpgradeDataLW82& m_lw82 = m_catalogue.m_lw82;
  CUpgradeDataLW82R& m_lw82r = m_catalogue.m_lw82r;
  CUpgradeDataZP61& m_zp61 = m_catalogue.m_zp61;
  CUpgradeDataVXP1& m_vxp1 = m_catalogue.m_vxp1;
  CUpgradeDataVXP2& m_vxp2 = m_catalogue.m_vxp2;

  // --- The record of the run, for the summary, the report and the history.
  wxString m_result[COMPONENT_COUNT];
  // Per component: the log line of its latest failure, for a face that shows more than the
  // result text; empty when it did not fail.
  wxString m_failure[COMPONENT_COUNT];
  bool m_mainProgrammed = false;
  // The backup file this pass saved or offered and has not yet restored in full; empty when
  // none is kept (or none could be written).
  wxString m_settingsBackupPath;
  // Settings the unit did not confirm in this pass's restore; the summary names them.
  size_t m_settingsNotRestored = 0;
  // When this pass started (StartRun), local time.
  wxDateTime m_runStarted;
  // The time each component took in this pass, from the first start of its programmer to
  // its last result; steady time, so a clock change does not distort it. Either end is
  // unset until it happened.
  using Clock = std::chrono::steady_clock;
  struct ComponentTiming {
    Clock::time_point started;
    Clock::time_point finished;
    bool hasStarted = false;
    bool hasFinished = false;
  };
  ComponentTiming m_timing[COMPONENT_COUNT];

  // How ParseCommandLine reaches the user: the help (given the line naming what was not
  // understood, translated; empty when the help was asked for) and the error for a value or
  // file it could not use. The wizard installs its dialog and box here, the console loader
  // its lines on standard error; tests put recorders. Null shows nothing.
  std::function<void(const wxString& problem)> m_showHelp;
  std::function<void(const wxString& message)> m_showError;

 private:
  // The help for args[index], which was not understood (index past the end: the option
  // before it lacks its value); the line naming what was wrong goes to the log.
  void ShowHelp(const std::vector<wxString>& args, size_t index);
};
