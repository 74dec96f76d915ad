// The unit's user settings carried across a main firmware load: read from the unit
// before programming, written back once the new firmware runs.
#pragma once

#include <wx/string.h>

#include <functional>
#include <map>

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

// How a restore went: a setting counts as restored only once the unit repeated its key.
struct SettingsRestoreOutcome {
  size_t total = 0;
  size_t unconfirmed = 0;  // never confirmed, or never sent because the port failed
  bool Complete() const { return unconfirmed == 0; }
};

class CUnitSettings {
 public:
  // Every restore line waits this long for the unit to repeat the key.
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

  CUnitSettings();
  virtual ~CUnitSettings();

  // Empties both maps and fills m_values with every table key at its default.
  void Reset();

  // Asks the unit for all its settings in one write and keeps what it reports.
  // unitMainVersion: the main version the unit reported at detection; dspChoice: 0 the
  // built-in DSP, 1 the DQ86 module. False, with a log line, when the unit did not stop
  // sending within the bounds above, or stop() turned true between two lines (the wizard
  // is closing); what was read is kept either way. Worker thread only.
  bool Retrieve(CComPort& port, const wxString& unitMainVersion, int dspChoice, bool logSettings,
                const std::function<bool()>& stop = {});

  // Sends every entry of m_values in key order and waits briefly for each to be
  // confirmed; an unconfirmed key is logged with logSettings and restore goes on.
  // A failed write ends the restore with a log line. The log says whether every setting
  // was confirmed, or how many of how many were not. m_extra is never sent.
  // Worker thread only.
  SettingsRestoreOutcome Restore(CComPort& port, const SettingsProgress& progress,
                                 bool logSettings) const;
  // The same for any set of values, such as a backup file's.
  static SettingsRestoreOutcome RestoreValues(CComPort& port, const SettingsMap& values,
                                              const SettingsProgress& progress, bool logSettings);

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

  // Tests only: a shorter bound on the whole retrieval.
  void SetRetrieveLimitForTesting(int limitMs) { m_retrieveLimitMs = limitMs; }

 private:
  SettingsMap m_values;
  SettingsMap m_extra;
  int m_retrieveLimitMs = kRetrieveLimitMs;
};
