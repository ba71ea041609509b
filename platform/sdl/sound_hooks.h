// Observation and test hooks of the sound module (real backend only). Free of SDL types, so tests
// and tools can include it without SDL's include path; backend.h includes it too.
#pragma once
#include <cstdint>

// Opens the audio device (no device: silent, logged once) and closes it, releasing every sound.
// The same functions as in backend.h.
void StartAudio();
void StopAudio();

// 1 while an audio device is open; 0 without one (none usable, or before StartAudio).
int AudioDeviceOpen();
// Frames per second of the open device; 0 without one.
int AudioDeviceRate();
// Frames the device asks for per callback (the mixing granularity); 0 without a device.
int AudioBufferFrames();

// For the latest play of a sound (-1 / 0 for an invalid handle or before the play has sounded):
// the source-rate frame of the first sample mixed (the requested frame, even when resampled);
std::int64_t FirstMixedSourceFrame(int sound);
// SDL_GetTicks64 milliseconds at the start of the callback that mixed that first sample (a play
// always starts at the first frame of a device buffer);
std::int64_t FirstMixedTicks(int sound);
// the device-rate frames the mixer had mixed (since the process started) before that callback, so
// that the first samples of two plays can be set against each other to the frame;
std::int64_t FirstMixedDeviceFrame(int sound);
// Device-rate frames the mixer has mixed since the process started.
std::int64_t DeviceFramesMixedSoFar();
// device-rate frames of the play mixed so far;
std::int64_t MixedFramesSincePlay(int sound);
// device-rate frames the stream worker holds ready ahead of the mixer for a play that streams from
// a file or is resampled (0 before its pre-fill is done and once it is idle); -1 for a play mixed
// straight from memory, which needs no worker.
int StreamedFramesReady(int sound);
// 1 once the stream worker has put all that is left of that play into its ring (the source's end);
// 0 before, and for a play mixed straight from memory.
int StreamReachedEnd(int sound);
// Plays of the sound through the stream worker, waiting or sounding, that hold fewer than `frames`
// device-rate frames ahead of the mixer while their source goes on (a play before its pre-fill
// counts, one whose source has ended does not); 0 for an invalid handle or without a device.
int StreamedPlaysShortOf(int sound, int frames);

// Kernel thread id of the stream worker (for /proc/self/task/<id>), 0 while it is not running.
int StreamWorkerThreadId();

// Non-zero pauses the device's own callback, so that only MixForTest advances the mix; 0 resumes it.
void PauseAudioDevice(int paused);
// Runs the mixer as the callback would: `frames` interleaved stereo frames at the device rate
// into out (2 * frames floats). Zeros without a device.
void MixForTest(float* out, int frames);
