// The fault points: each phase of a run for the main firmware and one module of each family,
// the disk and the adapter, Ctrl-C, the network server the unit is reached through, and the
// issue's fourteen cases (marked "case N").
#include <string>
#include <vector>

#include "tests/campaign/Campaign.h"

namespace {

// Builds a point that differs from the defaults only in its unit family, its fault string and its
// subset flag. Every other field keeps the value CampaignPoint gives it: the adapter returns under
// the same name after 400 ms, there is no Ctrl-C, no network failure, no disk fault, no extra
// options, and there is a "-load". The fault string is passed through as written, so its parsing
// is left to the unit's fault plan.
CampaignPoint Point(const std::string& name, const std::string& family, const std::string& fault,
                    bool subset = false) {
  CampaignPoint point;
  point.name = name;
  point.family = family;
  point.fault = fault;
  point.subset = subset;
  return point;
}

// Takes the point by value and returns the changed copy, so it can wrap a Point(...) call inside
// push_back.
CampaignPoint With(CampaignPoint point, CampaignAdapter adapter) {
  point.adapter = adapter;
  return point;
}

// Same pattern as the adapter overload: a copy with only the disk case changed.
CampaignPoint With(CampaignPoint point, CampaignDisk disk) {
  point.disk = disk;
  return point;
}

// A Ctrl-C point has an empty fault, so the only thing that goes wrong is the interrupt. It is
// sent once the unit records an event whose text starts with event.
CampaignPoint CtrlC(const std::string& name, const std::string& family, const std::string& event,
                    bool subset = false) {
  CampaignPoint point = Point(name, family, "", subset);
  point.interruptAt = event;
  return point;
}

// The network server the unit is reached through fails once the unit records event.
CampaignPoint Network(const std::string& name, const std::string& family, CampaignNetwork network,
                      const std::string& event, bool subset = false) {
  // As with CtrlC, the fault is empty and the network failure is the only disturbance.
  CampaignPoint point = Point(name, family, "", subset);
  point.network = network;
  point.networkAt = event;
  return point;
}

// loader, a block, the checksum and the reboot of one module, as its family loads it.
void ModulePoints(std::vector<CampaignPoint>& points, const std::string& module,
                  const std::string& family, int block) {
  // Built even when block is negative, but only used when block is 0 or more.
  const std::string b = std::to_string(block);
  points.push_back(Point(module + " loader: adapter pulled before its ready line", family,
                         "unplug@loader:" + module));
  // A negative block skips the hang point. The dsp family passes -1 and so gets three points
  // (loader, checksum, reboot), while every other family gets four.
  if (block >= 0) {
    points.push_back(Point(module + " load: the unit hangs at block " + b, family,
                           "hang@block:" + module + ":" + b));
  }
  points.push_back(
      Point(module + " checksum: garbage in its place", family, "garbage@checksum:" + module));
  points.push_back(
      Point(module + " reboot: power cut while it restarts", family, "power-cut@reboot:" + module));
}

// Builds the table in the order the campaign runs it. Only points built with subset true are
// picked by the test command; the other points run only in the full campaign.
std::vector<CampaignPoint> MakePoints() {
  using A = CampaignAdapter;
  using D = CampaignDisk;
  std::vector<CampaignPoint> p;
  // Detection.
  p.push_back(Point("detection: adapter pulled at the model query", "lcd", "unplug@detect:1"));
  p.push_back(Point("detection: garbage before the model answer", "lcd", "garbage@detect:1"));
  p.push_back(Point("detection: the unit hangs at its third line", "lcd", "hang@detect:3"));
  p.push_back(Point("detection: power cut at the power-on command", "lcd", "power-cut@detect:5"));
  p.push_back(
      Point("detection: noise lines after the serial number (case 4)", "lcd", "noise@detect:4"));
  // planByVersions drops the "-load" option, so the loader's own plan, chosen from the versions
  // the unit reports, decides what is loaded.
  CampaignPoint longLine = Point("detection: a 4 KiB line before the version answers (case 7)",
                                 "lcd", "long-line@detect:6");
  longLine.planByVersions = true;
  p.push_back(longLine);

  // Settings read-out (763 lines, and the unit's own keys among them).
  p.push_back(
      Point("settings read: the unit hangs at line 34 (case 1)", "lcd", "hang@settings:34", true));
  // The point just above is the settings phase's subset point. This one and the next two differ in
  // what becomes of the pulled adapter.
  p.push_back(Point("settings read: adapter pulled at line 200, back under its name (case 1)",
                    "lcd", "unplug@settings:200"));
  // kNewName makes CCampaignUnit::Replug pull the old node and plug the line in again as ttyUSB1.
  p.push_back(With(Point("settings read: adapter pulled at line 500, back under a new name", "lcd",
                         "unplug@settings:500"),
                   A::kNewName));
  // kGone: the watcher in RunConsoleLoader never plugs the line back, so the run must end on its
  // own and say so.
  p.push_back(With(
      Point("settings read: adapter pulled at line 700, not back", "lcd", "unplug@settings:700"),
      A::kGone));
  p.push_back(Point("settings read: noise lines from line 100", "lcd", "noise@settings:100"));
  p.push_back(Point("settings read: garbage at line 10", "lcd", "garbage@settings:10"));
  p.push_back(Point("settings read: a 4 KiB line at line 300", "lcd", "long-line@settings:300"));
  p.push_back(Point("settings read: power cut at line 400", "lcd", "power-cut@settings:400"));

  // The backup and the run's records on the disk.
  p.push_back(With(Point("backup write: the disk is full", "lcd", "", true), D::kFullAtBackup));
  // Disk points have an empty fault string: the unit behaves and only the loader's file writes
  // fail.
  p.push_back(
      With(Point("backup write: the data folder cannot be made", "lcd", ""), D::kNoDataFolder));
  p.push_back(
      With(Point("history write: the disk fills during the append (case 5)", "lcd", "", true),
           D::kFullAtHistory));
  p.push_back(
      With(Point("report write: its folder does not exist", "lcd", ""), D::kReportUnwritable));

  // The main firmware.
  p.push_back(
      Point("main loader: adapter pulled before its ready line", "lcd", "unplug@loader:main"));
  // This is the main-firmware phase's point in the test command's subset.
  p.push_back(
      Point("main load: the unit hangs at block 40 (case 12)", "lcd", "hang@block:main:40", true));
  p.push_back(With(Point("main load: adapter pulled at block 100, back under a new name", "lcd",
                         "unplug@block:main:100"),
                   A::kNewName));
  p.push_back(Point("main load: power cut at block 128", "lcd", "power-cut@block:main:128"));
  p.push_back(Point("main load: garbage at block 10", "lcd", "garbage@block:main:10"));
  p.push_back(Point("main checksum: garbage in its place", "lcd", "garbage@checksum:main"));
  p.push_back(With(Point("main checksum: adapter pulled, not back", "lcd", "unplug@checksum:main"),
                   A::kGone));
  p.push_back(Point("main reboot: power cut while it restarts", "lcd", "power-cut@reboot:main"));
  // The trailing colon makes the prefix match block 40 exactly. "main firmware: block 400:" does
  // not start with "main firmware: block 40:", because the character after "40" is "0", not ":".
  p.push_back(CtrlC("main load: Ctrl-C at block 40, then the next run (case 13)", "lcd",
                    "main firmware: block 40:", true));

  // The settings restore after it.
  p.push_back(Point("restore: the unit hangs at key 5", "lcd", "hang@restore:5"));
  p.push_back(Point("restore: adapter pulled at key 300, back", "lcd", "unplug@restore:300"));
  p.push_back(Point("restore: power cut at key 700", "lcd", "power-cut@restore:700"));
  p.push_back(Point("restore: noise lines from key 50", "lcd", "noise@restore:50"));
  // Refused writes are a flag on the unit's text protocol, which PowerCycle and EndFaults switch
  // off again for the recovery run.
  p.push_back(Point("restore: writes echoed but not stored from key 2 (case 9)", "lcd",
                    "refuse-writes@restore:2", true));

  // One module of each family.
  ModulePoints(p, "lcd", "lcd", 3);
  // The interrupt prefix ends in a colon for the same reason as the main-firmware Ctrl-C point.
  p.push_back(CtrlC("lcd load: Ctrl-C at block 2", "lcd", "LCD controller: block 2:"));
  // A block of -1 leaves the dsp module without a block-hang point.
  ModulePoints(p, "dsp", "dsp", -1);
  p.push_back(
      Point("dsp loader: noise lines before its ready line (case 4)", "dsp", "noise@loader:dsp"));
  ModulePoints(p, "lw82r", "lw82r", 2);
  ModulePoints(p, "zp61", "zp61", 3);
  ModulePoints(p, "vxp", "vxp", 5);

  // The console's own cases.
  CampaignPoint retry =
      Point("lcd load: adapter pulled at block 5, back after 2 s, -on-error retry:3 (case 11)",
            "lcd", "unplug@block:lcd:5");
  // A 2 s replug is longer than the default 400 ms. The options go after "-load", so the
  // "-on-error retry:3" policy has to outlast the gap.
  retry.replugAfterMs = 2000;
  retry.options = {"-on-error", "retry:3"};
  p.push_back(retry);
  // The unit is power-cycled into its boot loader in its constructor, and it has no fault. The
  // point tests what the console does with "-model Q86" alone.
  CampaignPoint guessed =
      Point("boot loader, -model Q86: the configuration word (case 10)", "lcd", "", true);
  guessed.bootLoader = true;
  guessed.options = {"-model", "Q86"};
  p.push_back(guessed);
  CampaignPoint readme = Point("the README's boot-loader example (case 14)", "lcd", "", true);
  readme.bootLoader = true;
  // With builtinIdCode false the unit's boot loader is not given the built-in ID code. Only its
  // RAM program is set, and the configuration word comes from "-config".
  readme.builtinIdCode = false;
  readme.options = {"-model", "Q86", "-config", "20000001"};
  p.push_back(readme);

  // The unit on a network serial port: a lost connection is a pulled adapter.
  using N = CampaignNetwork;
  // The same prefixes as the Ctrl-C points, so the network failures strike at the same blocks.
  const std::string mainBlock = "main firmware: block 40:";
  const std::string lcdBlock = "LCD controller: block 2:";
  // None is in the test command's subset: through ser2net the line is paced, so each run
  // takes a minute; the console's network test kills and restarts the server there.
  p.push_back(Network("network: server killed at main block 40, back after 400 ms", "lcd",
                      N::kKilled, mainBlock));
  // Same kill as the main-firmware point above, at the lcd module's block 2.
  p.push_back(Network("network: server killed at lcd block 2, back after 400 ms", "lcd",
                      N::kKilled, lcdBlock));
  // kKilled brings the server back replugAfterMs later, so 2000 here keeps it down for 2 s,
  // matching the retry point on a local line.
  CampaignPoint netRetry = Network(
      "network: server killed at lcd block 2, back after 2 s, -on-error retry:3", "lcd",
      N::kKilled, lcdBlock);
  netRetry.replugAfterMs = 2000;
  netRetry.options = {"-on-error", "retry:3"};
  p.push_back(netRetry);
  // kReset kills and restarts the server in the same watch step, so only the open connection is
  // lost.
  p.push_back(Network("network: connection reset at main block 40 (server restarted at once)",
                      "lcd", N::kReset, mainBlock));
  p.push_back(Network("network: connection reset at lcd block 2 (server restarted at once)",
                      "lcd", N::kReset, lcdBlock));
  // A stalled server is stopped for longer than the main firmware's acknowledgement bound and then
  // continued, in which case the loader's own time-outs must end the wait.
  p.push_back(Network("network: server stalled at main block 40, then continued", "lcd",
                      N::kStallContinued, mainBlock));
  // Stopped for as long, then killed and restarted rather than continued.
  p.push_back(Network("network: server stalled at main block 40, then killed", "lcd",
                      N::kStallKilled, mainBlock));
  p.push_back(Network("network: server stalled at lcd block 2, then continued", "lcd",
                      N::kStallContinued, lcdBlock));

  // Kept backups offered again.
  CampaignPoint nothing =
      Point("nothing selected, the offered restore cut (case 3)", "current", "hang@restore:3");
  nothing.priorFault = "hang@restore:10";
  nothing.options = {"-restore-backup", "yes"};
  p.push_back(nothing);
  // Here the offered restore's writes are echoed but not stored from key 3, and the backup this
  // run makes of the unit's settings does not fit on the disk.
  CampaignPoint offered = With(Point("offered restore not stored, this run's save on a full disk "
                                     "(case 2)",
                                     "lcd", "refuse-writes@restore:3"),
                               D::kFullAtBackup);
  offered.priorFault = "hang@restore:10";
  offered.options = {"-restore-backup", "yes"};
  p.push_back(offered);
  // No fault in this run: the priorFault run leaves a backup, a damaged copy of it is made newer,
  // and the restore has to pass over it to the intact one.
  CampaignPoint damaged =
      Point("a damaged newest backup and an intact older one (case 6)", "lcd", "");
  damaged.priorFault = "hang@restore:10";
  damaged.damagedNewestBackup = true;
  damaged.options = {"-restore-backup", "yes"};
  p.push_back(damaged);
  return p;
}

}  // namespace

// The table is built once, on the first call, with thread-safe static initialisation. The returned
// reference stays valid for the rest of the program.
const std::vector<CampaignPoint>& CampaignPoints() {
  static const std::vector<CampaignPoint> kPoints = MakePoints();
  return kPoints;
}
