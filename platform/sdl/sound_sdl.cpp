// Placeholder until the sound module lands.
#include "platform/sdl/backend.h"
#include "platform/sound.h"

void StartAudio() {}
void StopAudio() {}
int LoadSound(const std::string&, int) { return -1; }
int PlaySoundHandle(int, int) { return -1; }
int SetSoundPosition(int, std::int64_t) { return -1; }
int StopSoundHandle(int) { return -1; }
int IsSoundPlaying(int) { return 0; }
int DeleteSound(int) { return -1; }
