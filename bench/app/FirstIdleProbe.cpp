// Linked into benchmark copies of the loader and of the empty-dialog program only: at the
// first idle of any event loop it prints what start-up cost and which windows are up, then
// ends the process at once, or with LOADER_PROBE_STAY set goes on until the spawning
// benchmark ends it (which waits for the first window to be mapped as well).
// LOADER_PROBE_SPAWN_NS carries the spawning process's CLOCK_MONOTONIC time at spawn.
// Output: elapsed ns (-1 without it), CPU us, peak RSS kB, built-in data pages present and
// spanned, then "[title]" for every top-level window shown.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <wx/eventfilter.h>
#include <wx/window.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "bench/support/ProbeProcess.h"
#include "data/BuiltinData.h"

namespace {

using benchsupport::MonotonicNs;
using benchsupport::PeakRssKb;

// CPU time of this process so far, which machine load disturbs less than elapsed time.
long long CpuUs() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL + usage.ru_utime.tv_usec +
         usage.ru_stime.tv_usec;
}

// Pages of the built-in data that this process has touched so far (present in its page
// table), and the pages the data spans.
void BuiltinPages(long& present, long& spanned) {
  present = spanned = 0;
  uintptr_t lo = UINTPTR_MAX, hi = 0;
  for (int id = 0; id < int(BuiltinId::count); ++id) {
    const BuiltinBlob blob = GetBuiltin(BuiltinId(id));
    if (blob.size == 0) continue;
    lo = std::min(lo, uintptr_t(blob.data));
    hi = std::max(hi, uintptr_t(blob.data) + blob.size);
  }
  if (hi <= lo) return;
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  const int fd = open("/proc/self/pagemap", O_RDONLY);
  if (fd < 0) return;
  for (uintptr_t p = lo / page; p <= (hi - 1) / page; ++p) {
    uint64_t entry = 0;
    ++spanned;
    if (pread(fd, &entry, sizeof entry, off_t(p * sizeof entry)) == sizeof entry &&
        (entry >> 63) != 0) {
      ++present;
    }
  }
  close(fd);
}

class FirstIdleProbe : public wxEventFilter {
 public:
  int FilterEvent(wxEvent& event) override {
    if (m_reported || event.GetEventType() != wxEVT_IDLE) return Event_Skip;
    m_reported = true;
    const long long now = MonotonicNs();
    const char* spawned = std::getenv("LOADER_PROBE_SPAWN_NS");
    long present = 0, spanned = 0;
    BuiltinPages(present, spanned);
    std::printf("%lld %lld %ld %ld %ld", spawned ? now - std::atoll(spawned) : -1, CpuUs(),
                PeakRssKb(), present, spanned);
    for (wxWindow* window : wxTopLevelWindows) {
      if (window->IsShown()) std::printf(" [%s]", window->GetLabel().utf8_str().data());
    }
    std::printf("\n");
    std::fflush(stdout);
    if (!std::getenv("LOADER_PROBE_STAY")) _exit(0);
    return Event_Skip;
  }

 private:
  bool m_reported = false;
};

// Registered before the application object exists; never deleted, since it lives until the
// process ends.
[[maybe_unused]] const bool g_registered = [] {
  wxEvtHandler::AddFilter(new FirstIdleProbe);
  return true;
}();

}  // namespace
