// Finding the unit and reading it out, without any window: the port probe over every
// candidate (the Renesas boot loader first, then normal mode), recovery mode, the forced
// model and the read-out with the power-on wait. The detection step runs it on its worker.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <memory>
#include <vector>

#include "planning/PortProblem.h"
#include "run/RunHost.h"
#include "run/RunOutcome.h"
#include "serial/ComPort.h"

class CUpgradeSetup;

class CUnitDetector {
 public:
  // host: its label shows the found text or the versions note, its gauge the power-on wait.
  CUnitDetector(CUpgradeSetup& setup, CRunHost& host);
  ~CUnitDetector();
  CUnitDetector(const CUnitDetector&) = delete;
  CUnitDetector& operator=(const CUnitDetector&) = delete;

  // The whole detection run.
  DetectOutcome Run();

  // The port probe: true when a unit was found; m_port and m_portName then name its port.
  bool ProbePorts();

  // The probe's parts, public for the detection benchmark. OpenCandidates replaces the
  // candidates; each search returns true once a unit was found on one of them.
  void OpenCandidates(const wxArrayString& names);
  bool SearchBootLoader();
  bool SearchNormalMode();

  bool Stopped() const { return m_stopped; }

 private:
  struct Candidate {
    wxString name;
    std::unique_ptr<CComPort> port;
  };

  enum class ReadOutResult { kDone, kStopped, kLost };

  // False when the host ended the wait early; the run then stops.
  bool Wait(int milliseconds);
  bool WaitLong(int milliseconds);
  // The model probe reads only what answers it: a unit whose earlier load was stopped may
  // still have its acknowledgements ("OKOK...") waiting on the line, which would run into
  // the model answer.
  void DiscardWaitingInput();
  // The answer windows were set for local lines; a network port's round trip is added.
  int ExtraLatencyMs() const;
  void KeepCandidate(size_t index);
  void ShowFoundText();
  ReadOutResult ReadOut();
  void LogVersions();
  // The not-found step's explanation of a probe that found nothing: set only when there
  // was no port to try or none of them opened.
  void ExplainNothingFound(const wxArrayString& names);
  // The unit stopped answering: logs it and drops the port.
  DetectOutcome LoseUnit();

  CUpgradeSetup& m_setup;
  CRunHost& m_host;
  std::vector<Candidate> m_candidates;
  std::vector<PortFailure> m_openFailures;
  bool m_stopped = false;
};
