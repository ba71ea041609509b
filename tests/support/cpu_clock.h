// CPU time for bounds that must hold on a busy machine: a thread's or the process's own CPU time,
// not the wall clock.
#pragma once
#include <time.h>

namespace test_support {

// CPU seconds the calling thread has run.
inline double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

// CPU seconds every thread of the process has run, for work done on library threads.
inline double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

}  // namespace test_support
