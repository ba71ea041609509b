// Millisecond counter, keyboard state and program path of the real backend.
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/input.h"

#include <SDL.h>
#include <unistd.h>

#include <cstring>

int GetMilliseconds() { return static_cast<int>(SDL_GetTicks64() & 0x7FFFFFFF); }

void ReadKeyStates(unsigned char* states) {
  std::memset(states, 0, KeyStateCount);
  // TODO(foundation): full scan-code table.
}

std::string GetProgramFilePath() {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return std::string(buffer, static_cast<size_t>(n));
}
