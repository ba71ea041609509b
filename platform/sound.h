// Sound handles: music and effects, mixed by our own mixer.
// Sound handles are ints; -1 is invalid; every call on -1 or a released handle does nothing.
// Without an audio device, every call still succeeds silently.
#pragma once
#include <cstdint>
#include <string>

// Loads a WAV, Ogg Vorbis, Ogg Opus or MP3 file; up to `buffers` plays of it sound at once and a
// further play takes the oldest one's place. Long files are decoded while they play. -1 on failure.
int LoadSound(const std::string& path, int buffers);
// Starts a play in the background: from the top (fromTop non-zero) or from the current position.
int PlaySoundHandle(int sound, int fromTop);
// Sets where the next play from the current position starts, in sample frames of the file's rate.
int SetSoundPosition(int sound, std::int64_t frame);
// Stops every play of the sound.
int StopSoundHandle(int sound);
// 1 while any play of the sound is sounding, 0 otherwise.
int IsSoundPlaying(int sound);
// Frames per second of the sound's file (the unit of SetSoundPosition); -1 for an invalid handle.
int GetSoundFrequency(int sound);
// Releases the sound.
int DeleteSound(int sound);
