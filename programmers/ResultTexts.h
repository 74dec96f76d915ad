// The result texts a programmer records for its component: the log keeps them in English and
// the summary shows them translated, so they are part of what the user reads.
#pragma once

#include <wx/defs.h>
#include <wx/translation.h>

constexpr const wxChar* kResultOk = wxT(wxTRANSLATE("Program OK"));
// The unit or the module loader did not answer, or the input was refused.
constexpr const wxChar* kResultError = wxT(wxTRANSLATE("Error"));
constexpr const wxChar* kResultEraseError = wxT(wxTRANSLATE("Erase Error"));
// A block was not acknowledged.
constexpr const wxChar* kResultProgramError = wxT(wxTRANSLATE("Program Error"));
// The module reported another checksum, or none.
constexpr const wxChar* kResultChecksumError = wxT(wxTRANSLATE("Checksum Error"));
