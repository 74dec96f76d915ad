// libFuzzer target: any settings report (lines split at CR or LF, as the unit sends them)
// through the conversion and storage of CUnitSettings. The first byte picks the DSP board and
// whether the unit's main firmware predates the conversions.
#include <wx/log.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "settings/UnitSettings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  wxLog::EnableLogging(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int dspChoice = data[0] & 1;
  const wxString mainVersion = (data[0] & 2) ? "v1.36" : "v1.37";
  CUnitSettings settings;
  const size_t tableSize = settings.GetValues().size();
  wxString line;
  for (size_t i = 1; i <= size; ++i) {
    // Bytes as ReadLine widens them.
    if (i == size || data[i] == '\r' || data[i] == '\n') {
      if (!line.empty())
        settings.StoreLine(CUnitSettings::ConvertLine(line, mainVersion, dspChoice), true);
      line.clear();
    } else {
      line += wxUniChar(data[i] < 0x80 ? data[i] : 0xFF00 + data[i]);
    }
  }
  settings.ConvertBackSpeakers();
  // What is restored is the table's keys, never a key the unit made up.
  if (settings.GetValues().size() != tableSize) std::abort();
  return 0;
}
