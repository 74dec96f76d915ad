// How a load ends: its result text, which the log keeps in English and the summary shows
// translated, and for a failure its kind, which names its log line and result text in one
// place (FailureResult, FailureLogLine).
#pragma once

#include <wx/defs.h>
#include <wx/string.h>
#include <wx/translation.h>

constexpr const wxChar* kResultOk = wxT(wxTRANSLATE("Program OK"));
// The unit or the module loader did not answer, or the input was refused.
constexpr const wxChar* kResultError = wxT(wxTRANSLATE("Error"));
constexpr const wxChar* kResultEraseError = wxT(wxTRANSLATE("Erase Error"));
// A block was not acknowledged.
constexpr const wxChar* kResultProgramError = wxT(wxTRANSLATE("Program Error"));
// The module reported another checksum, or none.
constexpr const wxChar* kResultChecksumError = wxT(wxTRANSLATE("Checksum Error"));
// The run was stopped (the wizard closed, Ctrl-C) before the load was done.
constexpr const wxChar* kResultStopped = wxT(wxTRANSLATE("Stopped"));

enum class Failure {
  Loader,       // the module's loader did not start, or did not say it is ready
  NoAnswer,     // the unit, its boot loader or the module did not answer as it should
  Image,        // the image cannot be sent as it is
  ProgramMode,  // the module did not acknowledge the program-mode request
  Erase,        // the flash was not erased
  Transfer,     // a block was not acknowledged
  Checksum,     // the module reported another checksum, or none
  Refused,      // the load was not started (the user settings were not saved)
  Stopped,      // the run was stopped during the load
};

// The result text the component keeps.
const wxChar* FailureResult(Failure failure);
// The log line of a failure whose programmer has nothing more particular to say. Empty for
// Refused, logged where the user's answer is, and for Stopped, whose cause the face running
// the load logs.
wxString FailureLogLine(Failure failure);
