// The fault campaign: for each fault point a whole console run against a fresh simulated
// unit whose settings differ from the defaults, the four invariants checked after it, then
// the run a user would make next (the options the output told him, his backup restored) and
// the invariants checked again.
//
//   I1 nothing lost: the unit's settings are what they were, or a backup file holds exactly
//      them, the exit status is not 0 and the output names the file; no backup holds a
//      value the unit did not have.
//   I2 no false success: exit 0, a module's "Program OK" or a removed backup only when the
//      unit has that image (its memory equals a fault-free run's) and its settings.
//   I3 no hang: a run ends within its bound, the fault-free run's time plus kTimeoutAllowance;
//      after Ctrl-C with exit status 4 and its record in the history; the history holds
//      whole lines only.
//   I4 recoverable: after the next runs the output asks for (at most two), the unit has the
//      fault-free run's images and its settings; a run that leaves the main firmware cut
//      says how to recover.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/campaign/CampaignRun.h"

// The protocol time-outs one fault may add to a run: an acknowledgement (10 s), a checksum
// (10 s), the boot handshake's two waits (3 s each), a second of settings read-out, and 3 s
// for a loaded machine.
constexpr double kTimeoutAllowance = 30.0;

enum class CampaignDisk {
  kOk,
  kFullAtBackup,      // room for small files only: the settings backup does not fit
  kFullAtHistory,     // the history fills the disk: the run's record fits only in part
  kNoDataFolder,      // the data folder cannot be made (a file has its name)
  kReportUnwritable,  // "-report" names a file in a folder that does not exist
};

struct CampaignPoint {
  std::string name;    // what is tried; the case where it is one
  std::string family;  // the unit (CampaignUnit.h)
  std::string fault;   // the unit's fault (sim/SimFaultPlan.h), or none
  CampaignAdapter adapter = CampaignAdapter::kSameName;
  int replugAfterMs = 400;  // "pulled for under a second"
  std::string interruptAt;  // Ctrl-C once the unit records an event that starts so
  // Every run reaches the unit through ser2net on 127.0.0.1, and in the faulted one the
  // server fails so once the unit records an event that starts with networkAt.
  CampaignNetwork network = CampaignNetwork::kNone;
  std::string networkAt;
  CampaignDisk disk = CampaignDisk::kOk;
  std::vector<std::string> options;  // of the faulted run, after its "-load"
  bool planByVersions = false;       // no "-load": the loader's plan chooses
  bool bootLoader = false;           // the unit starts in its boot loader
  bool builtinIdCode = true;         // its boot loader holds the loader's ID code
  std::string priorFault;            // a main load with this fault before, leaving its backup
  bool damagedNewestBackup = false;  // then a damaged copy of that backup, newer
  bool subset = false;               // in the test command's part
};

// The table of fault points.
const std::vector<CampaignPoint>& CampaignPoints();

struct CampaignViolation {
  std::string point;
  int invariant;    // 1 to 4
  std::string run;  // "faulted", "recovery", "fault-free"
  std::string seen;
};

struct CampaignTotals {
  int runs = 0;
  int points = 0;
  int violations[5] = {};  // by invariant, [1] to [4]
  double longestRun = 0;   // seconds, against its bound
  double longestBound = 0;
  std::string longestPoint;
  std::vector<CampaignViolation> list;
};

// Runs the points (printing each violation as it is seen, and a line per point) and adds
// them to totals. Long waits are shortened for the whole campaign.
void RunCampaign(const std::vector<CampaignPoint>& points, CampaignTotals& totals);
