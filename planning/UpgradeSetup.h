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

  // true = start the wizard, false = end the program: the help dialog was shown for an
  // option it does not know, or an error box for a file or value it could not use.
  // argv[0] is the program path. With the help, the line naming the argument that was not
  // understood goes to the log and to standard error, and the help text to standard
  // output, so a user at a terminal sees them even without a display.
  bool ParseCommandLine(int argc, wxChar** argv);

  // Chooses the catalogue entries for m_selected; false when its build has no release.
  bool SelectFirmware();

  // The detected model once a unit is known, otherwise the model-family name.
  wxString ModelName() const;
  // text with every "<MODEL>" replaced by ModelName().
  wxString ExpandModel(const wxString& text) const;

  bool m_logSettings = false;
  bool m_fast = false;
  bool m_auto = false;
  bool m_fromFile = false;
  bool m_preserveConfig = false;
  int m_pages = -1;
  wxString m_forcedModel;
  wxString m_forcedPort;
  wxString m_portName;
  std::unique_ptr<CComPort> m_port;  // null or the open port the unit was found on
  int m_detectMode = DETECT_NORMAL;
  bool m_redetect = false;
  // Why the latest detection found nothing, when it knows more than "nothing answered"
  // (ports that would not open, no ports at all, a unit lost mid-way); shown by the
  // not-found step above its usual advice. Empty otherwise.
  wxString m_notFoundReason;
  // The port the port step preselects once: a port given with "-com" that led nowhere.
  wxString m_preselectedPort;
  CBuildInfo m_unit;        // as the unit reported it
  wxString m_serialNumber;  // the unit's "Main.Serial" answer; empty when not asked or none
  // The unit named no build the loader knows, so detection assumed one: its hardware needs a
  // person's confirmation before anything is loaded for it.
  bool m_buildAssumed = false;
  CBuildInfo m_selected;              // the hardware to load firmware for
  bool m_load[COMPONENT_COUNT] = {};  // indexed by ComponentKind, as m_result
  wxString m_result[COMPONENT_COUNT];
  // Per component: the log line of its latest failure, for a face that shows more than the
  // result text; empty when it did not fail.
  wxString m_failure[COMPONENT_COUNT];
  bool m_mainProgrammed = false;
  CUnitSettings m_settings;
  // The backup file this pass saved or offered and has not yet restored in full; empty when
  // none is kept (or none could be written).
  wxString m_settingsBackupPath;
  // Settings the unit did not confirm in this pass's restore; the summary names them.
  size_t m_settingsNotRestored = 0;

  // The file "-report" names for the run's report; empty for none.
  wxString m_reportPath;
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

  // How ParseCommandLine reaches the user: the help dialog (given the line naming what was
  // not understood, empty for "-h") and the error box. The application installs its
  // windows here at start-up; tests put recorders. Null shows nothing.
  std::function<void(const wxString& problem)> m_showHelp;
  std::function<void(const wxString& message)> m_showError;

 private:
  enum class OptionResult { kApplied, kUnknown, kFailed };
  // name is the lower-cased option without its dash; next indexes args and moves past the
  // option's arguments.
  OptionResult ApplyOption(const wxString& name, const std::vector<wxString>& args, size_t& next);
  // Image index of data from path; on failure the loader's own text goes to the error box.
  bool LoadImage(CUpgradeData& data, const wxString& path, int index);
  // The help for args[index], which was not understood (index past the end: the option
  // before it lacks its value).
  void ShowHelp(const std::vector<wxString>& args, size_t index);
  // Logs logLine, shows message in the error box and returns kFailed.
  OptionResult Refuse(const wxString& logLine, const wxString& message);
};
