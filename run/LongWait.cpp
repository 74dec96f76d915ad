// Scale of the long pauses.
#include "run/LongWait.h"

#include <atomic>
#include <cmath>

namespace {
// Set by a test before a run starts; read by the worker.
std::atomic<double> g_scale{1.0};
}  // namespace

int LongWait(int milliseconds) {
  return static_cast<int>(std::lround(milliseconds * g_scale.load()));
}

void SetLongWaitScaleForTesting(double scale) { g_scale.store(scale); }
