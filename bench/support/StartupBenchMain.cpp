// Entry point of the start-up benchmarks: they need a display, and the programs they spawn
// append to log.txt in their working directory, so they run in a fresh folder under /tmp,
// removed with that file at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "no display: run under xvfb-run -a\n");
    return 1;
  }
  char folder[] = "/tmp/loader_startup_XXXXXX";
  if (mkdtemp(folder) == nullptr || chdir(folder) != 0) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  unlink("log.txt");
  if (chdir("/") == 0) rmdir(folder);
  return 0;
}
