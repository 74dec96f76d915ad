// Module benchmarks take each figure twice: at real-time priority (SCHED_FIFO 10, what
// `chrt -f 10` gives) and at normal priority, in one run, so a loaded machine's share of a
// figure shows beside it. Threads started while a ScopedPriority lives (the simulated
// unit's) inherit its policy.
#pragma once

#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>

#include <string>

namespace benchsupport {

enum class Priority { kNormal, kRealTime };

class ScopedPriority {
 public:
  static constexpr int kRealTimePriority = 10;

  // Takes the policy for the calling thread until this goes; a refused policy ends the
  // case with that error (real time needs root or CAP_SYS_NICE).
  ScopedPriority(benchmark::State& state, Priority priority) {
    pthread_getschedparam(pthread_self(), &m_oldPolicy, &m_oldParam);
    sched_param param{};
    int policy = SCHED_OTHER;
    if (priority == Priority::kRealTime) {
      policy = SCHED_FIFO;
      param.sched_priority = kRealTimePriority;
    }
    m_ok = pthread_setschedparam(pthread_self(), policy, &param) == 0;
    if (!m_ok) state.SkipWithError("real-time priority refused (run as root)");
  }
  ~ScopedPriority() { pthread_setschedparam(pthread_self(), m_oldPolicy, &m_oldParam); }
  ScopedPriority(const ScopedPriority&) = delete;
  ScopedPriority& operator=(const ScopedPriority&) = delete;

  bool IsOk() const { return m_ok; }

 private:
  int m_oldPolicy = SCHED_OTHER;
  sched_param m_oldParam{};
  bool m_ok = false;
};

// Registers fn(State&, Priority) as name/realtime and name/normal, each set up by configure
// (iterations, time unit, arguments); for initialising a namespace-scope constant.
template <class Fn, class Configure>
bool RegisterAtBothPriorities(const std::string& name, Fn fn, Configure configure) {
  configure(benchmark::RegisterBenchmark((name + "/realtime").c_str(), fn, Priority::kRealTime));
  configure(benchmark::RegisterBenchmark((name + "/normal").c_str(), fn, Priority::kNormal));
  return true;
}

}  // namespace benchsupport
