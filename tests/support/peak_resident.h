// The peak resident size of this process, for tests that bound the memory something takes.
#pragma once
#include <fstream>
#include <string>

namespace test_support {

// Peak resident size in kB since the last ResetPeakResident (or the start); -1 when unknown.
inline long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Starts the peak over from the present resident size; false where the system does not allow it.
inline bool ResetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return clear.good();
}

}  // namespace test_support
