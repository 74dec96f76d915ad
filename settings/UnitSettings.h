// The unit's user settings carried across a main firmware load: read from the unit
// before programming, written back once the new firmware runs.
#pragma once

#include <wx/string.h>

#include <functional>
#include <map>
#include <set>

class CComPort;

// Plain character-code order: the order the keys are restored in, and the order in
// which unit version texts compare ("v1.36" < "v1.37" < "v2.00").
struct CodeOrder {
  bool operator()(const wxString& a, const wxString& b) const;
};

using SettingsMap = std::map<wxString, wxString, CodeOrder>;

// Receives restore progress in percent (1..100), once per setting. The programmer step
// passes a sink that posts its gauge event to the dialog (the SetGaugeValue event, posted
// even from the GUI thread); an empty sink reports nothing.
using SettingsProgress = std::function<void(int percent)>;

// How a restore went: a setting counts as restored only once the unit wrote back its key
// with the value sent, and still reports that value when its settings are read back.
struct SettingsRestoreOutcome {
  size_t total = 0;
  size_t unconfirmed = 0;  // never confirmed, answered with another value, or never sent
  bool Complete() const { return unconfirmed == 0; }
};

// How a settings read ended. Only kWhole is the unit's whole answer; anything else may
// lack keys the unit holds, so it is no backup.
enum class SettingsRead {
  kWhole,    // the unit fell silent after its last whole line, and then answered a query
  kCut,      // the line went away, the unit stopped mid-line or stopped answering at all
  kEndless,  // the unit was still sending at the bounds below
  kStopped,  // the caller asked to stop
};

class CUnitSettings {
 public:
  // Every restore line waits this long for the unit to write back the key with its value.
  static constexpr int kConfirmTimeoutMs = 50;
  // The room-correction store needs the unlock command first and answers more slowly.
  static constexpr int kAudysseyConfirmTimeoutMs = 100;
  // After the last setting, confirmations still outstanding get this long to come in late.
  static constexpr int kLateConfirmTimeoutMs = 200;
  // The unit streams all groups back to back; a gap this long means it has finished.
  static constexpr int kGroupLineTimeoutMs = 1000;
  static constexpr int kLineGraceMs = 10;
  // A unit that never falls silent (a line of noise every few hundred milliseconds) would
  // keep the retrieval going for good. Its 763 keys take about 3 s at 115200 baud; these
  // bounds are far above any real answer and end one that has no end.
  static constexpr size_t kRetrieveMaxLines = 5000;
  static constexpr int kRetrieveLimitMs = 30000;
  // A unit that has finished sending answers a query at once; one that was cut off does not.
  static constexpr int kAliveQueryTimeoutMs = 500;
  // After this many settings in a row without a line from the unit, a restore asks whether
  // the unit still answers at all.
  static constexpr int kSilentKeysBeforeCheck = 20;

  CUnitSettings();
  virtual ~CUnitSettings();

  // Empties both maps and fills m_values with every table key at its default.
  void Reset();

  // Asks the unit for all its settings in one write and keeps what it reports. The unit
  // streams its groups back to back and marks no end, so once it falls silent it is asked
  // for its model: a unit that answers has finished; one that does not was cut off.
  // unitMainVersion: the main version the unit reported at detection; dspChoice: 0 the
  // built-in DSP, 1 the DQ86 module. Anything but kWhole is logged; what was read is kept
  // either way, and a later Restore then sends only what the unit reported, never a default
  // in place of a value it did not get to send. stop() is asked between two lines (the
  // program is closing). Worker thread only.
  SettingsRead Retrieve(CComPort& port, const wxString& unitMainVersion, int dspChoice,
                        bool logSettings, const std::function<bool()>& stop = {});

  // Sends every entry of m_values in key order (after a read that was not whole, only the
  // keys the unit reported) and waits briefly for each to be confirmed; an unconfirmed key
  // is logged with logSettings and restore goes on. Then reads the settings back: a setting
  // the unit reports with another value was not kept, whatever its line said. A failed write ends
  // the restore with a log line. The log says whether every setting was confirmed, or how many of
  // how many were not. m_extra is never sent. Worker thread only.
  // After a read that was not whole, the settings not read count as not restored. stop() is
  // asked before each setting (the program is closing); what was not sent then stays
  // unconfirmed.
  SettingsRestoreOutcome Restore(CComPort& port, const SettingsProgress& progress, bool logSettings,
                                 const std::function<bool()>& stop = {}) const;
  // The same for any set of values, such as a backup file's.
  static SettingsRestoreOutcome RestoreValues(CComPort& port, const SettingsMap& values,
                                              const SettingsProgress& progress, bool logSettings,
                                              const std::function<bool()>& stop = {});

  // The steps of Retrieve without the port, for whoever holds the lines already.
  // The unit's line as it is stored: the conversions for old main firmware and for
  // a DQ86 module, which cannot keep the room-correction store.
  static wxString ConvertLine(const wxString& line, const wxString& unitMainVersion, int dspChoice);
  // Stores one converted line in m_values or m_extra.
  void StoreLine(const wxString& line, bool logSettings);
  // Folds the two-key back speaker report (Config1/Config2) into the table's keys.
  void ConvertBackSpeakers();

  const SettingsMap& GetValues() const { return m_values; }
  const SettingsMap& GetExtra() const { return m_extra; }
  // Table keys the unit reported since the last Reset.
  size_t ReportedCount() const { return m_reported.size(); }

  // Tests only: a shorter bound on the whole retrieval.
  void SetRetrieveLimitForTesting(int limitMs) { m_retrieveLimitMs = limitMs; }

 private:
  // Reads the unit's settings back after a restore and drops from confirmed (lower-case key
  // to value sent) every setting the unit reports with another value.
  static void CheckReadBack(CComPort& port, std::map<wxString, wxString>& confirmed,
                            bool logSettings);

  SettingsMap m_values;
  SettingsMap m_extra;
  // Table keys the unit reported since the last Reset, and whether the last read was whole.
  std::set<wxString, CodeOrder> m_reported;
  bool m_partial = false;
  int m_retrieveLimitMs = kRetrieveLimitMs;
};
