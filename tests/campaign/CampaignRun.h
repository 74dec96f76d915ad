// One run of the console loader against the campaign's unit: CConsoleRun with a CConsoleHost,
// as loader-cli runs it, in a child process of this one, so that a run that hangs can be
// ended, Ctrl-C is a real signal, and a full disk (a file size limit) hits the loader alone.
// This process keeps the unit: it plugs a pulled adapter back in and sends the Ctrl-C.
#pragma once

#include <string>
#include <vector>

class CCampaignUnit;
namespace testsupport {
class Ser2netServer;
}

// What becomes of the adapter when the unit's line is pulled during the run.
enum class CampaignAdapter { kSameName, kNewName, kGone };

// What befalls the network serial port server the unit is reached through, once the unit
// records the point's event.
enum class CampaignNetwork {
  kNone,
  kKilled,          // killed, started again replugAfterMs later
  kReset,           // killed and started again at once: the connection is reset
  kStallContinued,  // stopped (SIGSTOP) longer than any acknowledgement bound, then continued
  kStallKilled,     // stopped as long, then killed and started again
};

struct CampaignRunPlan {
  std::vector<std::string> options;  // after "-com <port>"
  CampaignAdapter adapter = CampaignAdapter::kSameName;
  // The user plugs the adapter in again (or starts the server again) this long after it
  // was pulled (killed).
  int replugAfterMs = 400;
  // The loader reaches the unit through this server, when there is one, and it fails so.
  testsupport::Ser2netServer* server = nullptr;
  CampaignNetwork network = CampaignNetwork::kNone;
  // RLIMIT_FSIZE of the loader, in bytes: writes that would make a file larger fail as on a
  // full disk. Negative: no limit.
  long long fileSizeLimit = -1;
  std::string dataHome;  // the loader's XDG_DATA_HOME
  // The run is ended (first Ctrl-C, then killed) this long after its start.
  double endAfterSeconds = 600;
};

struct CampaignRunResult {
  int status = -1;           // the loader's exit status; -1 when it had to be killed
  bool killed = false;       // it did not end on its own or after Ctrl-C
  bool interrupted = false;  // Ctrl-C was sent (the point's or the bound's)
  double seconds = 0;
  std::string output;  // what it printed
  std::string log;     // its log lines
};

CampaignRunResult RunConsoleLoader(CCampaignUnit& unit, const CampaignRunPlan& plan);
