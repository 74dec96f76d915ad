// The whole fault campaign: every fault point, faulted run and the runs after it, with the
// figures the invariants are judged by: runs, fault points, violations of each invariant (the
// target is 0, each listed) and the longest run against its bound.
#include <wx/init.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/campaign/Campaign.h"

// An argument runs only the points whose name holds it.
int main(int argc, char** argv) {
  wxInitializer initializer;
  if (!initializer.IsOk()) return 1;
  CampaignTotals totals;
  std::vector<CampaignPoint> points;
  for (const CampaignPoint& point : CampaignPoints()) {
    if (argc < 2 || point.name.find(argv[1]) != std::string::npos) points.push_back(point);
  }
  RunCampaign(points, totals);
  std::printf("\nruns: %d\nfault points: %d\n", totals.runs, totals.points);
  for (int invariant = 1; invariant <= 4; ++invariant) {
    std::printf("violations of I%d: %d (target 0)\n", invariant, totals.violations[invariant]);
  }
  std::printf("longest run against its bound: %.1f s of %.1f s (%s)\n", totals.longestRun,
              totals.longestBound, totals.longestPoint.c_str());
  if (!totals.list.empty()) std::printf("\nviolations:\n");
  for (const CampaignViolation& v : totals.list) {
    std::printf("  I%d [%s] %s run: %s\n", v.invariant, v.point.c_str(), v.run.c_str(),
                v.seen.c_str());
  }
  return totals.list.empty() ? 0 : 1;
}
