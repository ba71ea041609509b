// How long a thread of this process ran and how long it waited, runnable, for a core, as the
// kernel counts it in /proc/self/task/<id>/schedstat.
#pragma once
#include <cstdio>
#include <string>

namespace {

struct ThreadSchedule {
  bool known = false;    // false when the kernel does not count it (or the thread is gone)
  double cpuMs = 0;      // time on a core
  double waitMs = 0;     // time runnable but kept off a core
  long long slices = 0;  // times it was put on a core

  ThreadSchedule operator-(const ThreadSchedule& earlier) const {
    if (!known || !earlier.known) return ThreadSchedule{};
    return ThreadSchedule{true, cpuMs - earlier.cpuMs, waitMs - earlier.waitMs, slices - earlier.slices};
  }
};

inline ThreadSchedule ReadThreadSchedule(int threadId) {
  ThreadSchedule out;
  if (threadId <= 0) return out;
  const std::string path = "/proc/self/task/" + std::to_string(threadId) + "/schedstat";
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return out;
  unsigned long long cpuNs = 0, waitNs = 0, slices = 0;
  if (std::fscanf(file, "%llu %llu %llu", &cpuNs, &waitNs, &slices) == 3)
    out = ThreadSchedule{true, cpuNs / 1e6, waitNs / 1e6, static_cast<long long>(slices)};
  std::fclose(file);
  return out;
}

}  // namespace
