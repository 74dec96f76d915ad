// The test command's part of the fault campaign: the points marked for it (the cases
// and one point of each phase that loses settings), in about four minutes with an unpaced
// line. Exit status 1 when any invariant was broken; each violation is printed.
#include <wx/init.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/campaign/Campaign.h"

// An argument runs only the points whose name holds it.
int main(int argc, char** argv) {
  wxInitializer initializer;
  if (!initializer.IsOk()) return 1;
  std::vector<CampaignPoint> subset;
  for (const CampaignPoint& point : CampaignPoints()) {
    if (point.subset && (argc < 2 || point.name.find(argv[1]) != std::string::npos)) {
      subset.push_back(point);
    }
  }
  CampaignTotals totals;
  RunCampaign(subset, totals);
  std::printf("%d runs, %d fault points, violations I1 %d, I2 %d, I3 %d, I4 %d\n", totals.runs,
              totals.points, totals.violations[1], totals.violations[2], totals.violations[3],
              totals.violations[4]);
  return totals.list.empty() ? 0 : 1;
}
