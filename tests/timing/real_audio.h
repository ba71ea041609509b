// Start of the timing suites: the real backend on SDL's dummy drivers, a small window and no log.
#pragma once
#include <stdlib.h>

#include "platform/sdl/sound_hooks.h"
#include "platform/system.h"

namespace {

// Starts the platform; true when it started with an open audio device.
inline bool StartRealAudio() {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  SetLogOutput(0);
  ChangeWindowMode(1);
  SetScreenMode(64, 36, 32, 60);
  return InitializePlatform() == 0 && AudioDeviceOpen() == 1;
}

}  // namespace
