// Shared state of the sound module: the sound table, the fade-out tails and the device settings.
// Three threads meet here: the main thread (the sound API), SDL's audio callback (the mixer) and
// the stream worker (decoding and resampling ahead of the callback). Rules:
// - mixer fields change on the main thread only while the mixer lock is held (or no device is open);
// - a slot's `live`, and what it owns, change only while both the mixer lock and StreamMutex are held;
// - a play that goes through the worker hands over by the request/ready serials below.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sdl/sound_decoder.h"

struct SwrContext;

constexpr int MaxSounds = 256;
// Plays of one sound that may sound at once; LoadSound clamps its `buffers` to 1..MaxPlayBuffers.
constexpr int MaxPlayBuffers = 8;
// Length of the fade-in of every play and of the fade-out of a stopped or replaced play (1.5 ms).
constexpr int RampFrames = 64;
// Fade-outs that may run at once; a further one takes the oldest one's place.
constexpr int MaxTails = 64;
// Device-rate frames buffered between the worker and the callback for one play buffer (0.7 s).
constexpr int RingFrames = 32768;
// Files this long or shorter are decoded wholly at load; longer ones stream.
constexpr int ShortSoundSeconds = 5;
// How far past its declared length such a file may decode into memory before it streams instead.
constexpr int MemoryMarginSeconds = 1;

enum PlayState { PlayIdle, PlayWaiting, PlaySounding };

// One play buffer of a sound: its current play and, for plays through the worker, its stream.
struct PlayBuffer {
  // Mixer state.
  int state = PlayIdle;            // PlayWaiting: the worker has not pre-filled the ring yet
  int viaRing = 0;                 // 1: the play reads the ring; 0: it reads the sound's pcm directly
  std::uint32_t serial = 0;        // the current play; every play and stop takes a new one
  std::int64_t startFrame = 0;     // source frame at which the play started
  std::int64_t position = 0;       // next frame of DirectPcm for a direct play
  std::int64_t mixedFrames = 0;    // device frames the play has mixed so far
  int rampFrame = 0;               // frames of the fade-in done
  std::uint64_t startOrder = 0;    // main thread: when the play started, to find the oldest

  // Ring: written by the worker, read by the callback; allocated by the main thread before first use.
  std::unique_ptr<float[]> ring;   // RingFrames interleaved stereo frames at the device rate
  std::atomic<std::uint64_t> ringWritten{0};
  std::atomic<std::uint64_t> ringRead{0};
  // Main thread to worker: start the play `requestSerial` at source frame `requestFrame` (-1: stop).
  std::atomic<std::int64_t> requestFrame{-1};
  std::atomic<std::uint32_t> requestSerial{0};
  // Worker to callback: the ring holds the pre-filled start of play `readySerial`; the ring holds
  // all that is left of play `endSerial`.
  std::atomic<std::uint32_t> readySerial{0};
  std::atomic<std::uint32_t> endSerial{0};

  // Worker state (under StreamMutex).
  SoundDecoder decoder;
  SwrContext* resampler = nullptr;
  std::uint32_t handledSerial = 0;
  int streaming = 0;               // 1 while the worker keeps the ring filled
  int chunkFrames = 0;             // source frames decoded per step, so that one step fits the ring
};

// One sound handle.
struct SoundSlot {
  int live = 0;                    // 1 while the handle is valid
  int generation = 1;              // part of the handle; advanced at every release
  int buffers = 0;
  int rate = 0;                    // source frames per second
  std::int64_t totalFrames = -1;   // -1 when unknown (streamed files that do not say)
  int inMemory = 0;                // 1: `pcm` holds the whole sound; 0: it streams from `path`
  std::vector<float> pcm;          // interleaved stereo at `rate`
  // `pcm` resampled to the device rate, made at load for sounds of up to ShortSoundSeconds when
  // the rates differ and a device is open; plays from the top mix it directly (no wait for the
  // worker). devicePcmRate 0: none made.
  std::vector<float> devicePcm;
  int devicePcmRate = 0;
  std::string path;
  std::uint64_t playCount = 0;     // main thread: plays started, for PlayBuffer::startOrder

  // Mixer state of the sound (see the rules above).
  std::int64_t currentFrame = 0;   // where a play from the current position starts
  int positionSetSincePlay = 0;    // 1 once SetSoundPosition ran after the latest play started
  int latestBuffer = -1;           // buffer of the latest play
  std::uint32_t latestSerial = 0;
  std::int64_t firstMixedFrame = -1;  // observation of the latest play (see sound_hooks.h)
  std::int64_t firstMixedTicks = -1;
  std::int64_t firstMixedDeviceFrame = -1;
  std::int64_t latestMixedFrames = 0;

  PlayBuffer play[MaxPlayBuffers];
};

// A fade-out of a stopped or replaced play: its next frames, gains applied, added by the mixer.
struct FadeTail {
  float frames[2 * RampFrames] = {};
  int length = 0;
  int next = 0;
};

// Sound handles; owned by sound_sdl.cpp (slots filled by LoadSound, emptied by DeleteSound and StopAudio).
extern SoundSlot SoundTable[MaxSounds];
// Open device (0: none) and its settings; owned by sound_sdl.cpp, set by StartAudio, reset by StopAudio.
extern unsigned AudioDevice;
extern int DeviceRate;
extern int DeviceBufferFrames;
// Held by the worker while it services the table; owned by sound_stream.cpp.
extern std::mutex StreamMutex;
// Running fade-outs; owned by sound_mixer.cpp, written by the mixer and by CaptureFadeTail.
extern FadeTail TailTable[MaxTails];

// What a direct play (one that needs no worker) of the slot reads: interleaved stereo at the
// device rate.
inline const std::vector<float>& DirectPcm(const SoundSlot& slot) {
  return slot.rate == DeviceRate ? slot.pcm : slot.devicePcm;
}

// Device-rate frames MixSounds has mixed since the process started; owned by sound_mixer.cpp,
// written only by MixSounds (mixer lock held), never reset.
extern std::int64_t DeviceFramesMixed;

// Mixer (sound_mixer.cpp). Adds every sounding play into out (stereo, device rate), clamped to -1..1.
// `ticks` is SDL_GetTicks64 at the callback. Runs with the mixer lock held.
void MixSounds(float* out, int frames, std::int64_t ticks);
// Starts a fade-out of the play in `buffer` from where it stands (mixer lock held).
void CaptureFadeTail(const SoundSlot& slot, const PlayBuffer& buffer);
// Ends every fade-out (StopAudio).
void ClearFadeTails();

// Stream worker (sound_stream.cpp).
void StartStreamWorker();
void StopStreamWorker();
// Wakes the worker after a request was posted.
void WakeStreamWorker();
// Closes the decoder and resampler of a play buffer and frees its ring (StreamMutex held).
void ReleaseStream(PlayBuffer* buffer);
