// Reading the run history back: a unit without working main firmware cannot say what it is,
// but the run that left it so wrote down the unit it had found, with its hardware
// configuration word.
#pragma once

#include <wx/string.h>

#include <cstdint>

// What a run found in normal operation, as its line in the history records it.
struct UnitRecord {
  wxString start;  // when that run started, as recorded
  wxString port;
  wxString model;
  wxString buildKey;
  wxString serialNumber;
  uint32_t config = 0;
  wxString settingsBackup;  // the backup that run kept; empty for none
};

// The unit now on port in its boot loader is taken to be the one the newest run on that port
// found in normal operation, when that run names model and a whole read-out (build and
// serial number) and did not finish loading the main firmware into it (a run that did leaves
// a working unit, so the unit now there may be another one). Runs on port that found no unit
// in normal operation (recovery attempts) are passed over. False, with why said in the log,
// when there is no such run or the history cannot be read.
bool FindUnfinishedMainRun(const wxString& port, const wxString& model, UnitRecord& record);
