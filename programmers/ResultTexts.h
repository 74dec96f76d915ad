// The result texts a programmer records for its component; the summary lists them as they
// stand, so they are part of what the user reads.
#pragma once

#include <wx/defs.h>

constexpr const wxChar* kResultOk = wxT("Program OK");
// The unit or the module loader did not answer, or the input was refused.
constexpr const wxChar* kResultError = wxT("Error");
constexpr const wxChar* kResultEraseError = wxT("Erase Error");
// A block was not acknowledged.
constexpr const wxChar* kResultProgramError = wxT("Program Error");
// The module reported another checksum, or none.
constexpr const wxChar* kResultChecksumError = wxT("Checksum Error");
