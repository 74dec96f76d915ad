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

class CUnitSettings {
 public:
  // Every restore line waits this long for the unit to repeat the key.
  static constexpr int kConfirmTimeoutMs = 50;
  // The room-correction store needs the unlock command first and answers more slowly.
  static constexpr int kAudysseyConfirmTimeoutMs = 100;
  // The unit streams all groups back to back; a gap this long means it has finished.
  static constexpr int kGroupLineTimeoutMs = 1000;
  static constexpr int kLineGraceMs = 10;

  CUnitSettings();
  virtual ~CUnitSettings();

  // Empties both maps and fills m_values with every table key at its default.
  void Reset();

  // Asks the unit for all its settings in one write and keeps what it reports.
  // unitMainVersion: the main version the unit reported at detection; dspChoice: 0 the
  // built-in DSP, 1 the DQ86 module. Worker thread only; failures show only in the log.
  void Retrieve(CComPort& port, const wxString& unitMainVersion, int dspChoice, bool logSettings);

  // Sends every entry of m_values in key order and waits briefly for each to be
  // confirmed; an unconfirmed key is logged with logSettings and restore goes on.
  // A failed write ends the restore with a log line and false. m_extra is never sent.
  // Worker thread only.
  bool Restore(CComPort& port, const SettingsProgress& progress, bool logSettings);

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

 private:
  SettingsMap m_values;
  SettingsMap m_extra;
};
