// The file rate of a sound handle, read from the sound table on the main thread (the only
// thread that loads and releases sounds, so no lock is needed).
#include "platform/sdl/sound_state.h"
#include "platform/sound.h"

int GetSoundFrequency(int sound) {
  if (sound < 0) return -1;
  const SoundSlot& slot = SoundTable[sound % MaxSounds];
  return slot.live && slot.generation == sound / MaxSounds ? slot.rate : -1;
}
