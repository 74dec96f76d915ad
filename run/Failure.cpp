// The result texts and log lines of the failures.
#include "run/Failure.h"

// Only Erase, Transfer, Checksum and Stopped have their own result text. Loader, NoAnswer, Image,
// ProgramMode and Refused fall through to kResultError. Every enumerator is listed and there is no
// default, so a new kind has to be placed here by hand.
const wxChar* FailureResult(Failure failure) {
  switch (failure) {
    case Failure::Erase:
      return kResultEraseError;
    case Failure::Transfer:
      return kResultProgramError;
    case Failure::Checksum:
      return kResultChecksumError;
    case Failure::Stopped:
      return kResultStopped;
    case Failure::Loader:
    case Failure::NoAnswer:
    case Failure::Image:
    case Failure::ProgramMode:
    case Failure::Refused:
      break;
  }
  return kResultError;
}

// Each kind except Refused and Stopped maps to a fixed English line that is never translated.
// Those two fall through to an empty wxString, which callers can test with empty().
wxString FailureLogLine(Failure failure) {
  switch (failure) {
    // The log's long-standing wording.
    case Failure::Loader:
      return "download boot loader error";
    case Failure::NoAnswer:
      return "no response from unit";
    case Failure::Image:
      return "image cannot be sent";
    case Failure::ProgramMode:
      return "error initiating program mode";
    case Failure::Erase:
      return "error erasing flash";
    case Failure::Transfer:
      return "programming error";
    case Failure::Checksum:
      return "checksum error";
    case Failure::Refused:
    case Failure::Stopped:
      break;
  }
  return wxString();
}
