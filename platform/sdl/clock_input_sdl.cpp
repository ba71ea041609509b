// Millisecond counter, keyboard state and program path of the real backend.
#include <SDL.h>
#include <unistd.h>

#include <cstring>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/sdl/keymap.h"

// SDL_GetTicks64 is masked to its low 31 bits so the int never goes negative; the counter wraps
// back to 0 after 2^31 ms, about 24.8 days.
int GetMilliseconds() { return static_cast<int>(SDL_GetTicks64() & 0x7FFFFFFF); }

void ReadKeyStates(unsigned char* states) {
  // Every key starts released, so a pressed scancode with no code, or a code outside 1 to
  // KeyStateCount - 1, leaves nothing set.
  std::memset(states, 0, KeyStateCount);
  int count = 0;
  const Uint8* sdl = SDL_GetKeyboardState(&count);
  if (!sdl) return;
  for (int scancode = 0; scancode < count; ++scancode) {
    if (!sdl[scancode]) continue;
    int code = DirectInputCodeForScancode(static_cast<SDL_Scancode>(scancode));
    if (code > 0 && code < KeyStateCount) states[code] = 1;
  }
  TakeNotedPresses(states);
}

std::string GetProgramFilePath() {
  std::string path(4096, '\0');
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    // A failed readlink gives an empty path.
    if (n < 0) return {};
    // readlink writes no terminator, and a result as long as the buffer may be a cut path, so only
    // a shorter result is taken as whole.
    if (static_cast<size_t>(n) < path.size()) {
      path.resize(static_cast<size_t>(n));
      return path;
    }
    path.resize(path.size() * 2);  // a longer path is read in full
  }
}
