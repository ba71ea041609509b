// Sound handles of the real backend: the handle table, the audio device and the sound API.
// Return values: 0 on success, -1 for -1 or a released handle (which change nothing).
#include <SDL.h>

#include <algorithm>
#include <climits>

#include "platform/sdl/backend.h"
#include "platform/sdl/sound_resample.h"
#include "platform/sdl/sound_state.h"
#include "platform/sound.h"
#include "platform/system.h"

// Sound handles; filled by LoadSound, emptied by DeleteSound and StopAudio.
SoundSlot SoundTable[MaxSounds];
// The open audio device (0: none) and its rate and buffer; set by StartAudio, reset by StopAudio.
unsigned AudioDevice = 0;
int DeviceRate = 0;
int DeviceBufferFrames = 0;

namespace {
constexpr int WantedRate = 44100;
// 512 frames are 11.6 ms at 44100 (10.7 ms at 48000): shorter than a 60 Hz video frame, so a clap
// started in one frame sounds in the next device buffer and claps of successive frames never share
// a buffer; much smaller buffers risk under-runs on a busy desktop.
constexpr int WantedBufferFrames = 512;
// Largest handle generation that keeps generation * MaxSounds + index within an int.
constexpr int MaxGeneration = INT_MAX / MaxSounds - 1;

// 1 while SDL's audio subsystem is initialised by StartAudio; reset by StopAudio.
int AudioSubsystemUp = 0;
// Serial of the latest play or stop of any buffer; taken by the main thread, never 0.
std::uint32_t LastSerial = 0;

std::uint32_t NextSerial() {
  if (++LastSerial == 0) ++LastSerial;
  return LastSerial;
}

void LockMixer() {
  if (AudioDevice) SDL_LockAudioDevice(AudioDevice);
}
void UnlockMixer() {
  if (AudioDevice) SDL_UnlockAudioDevice(AudioDevice);
}

void AudioCallback(void*, Uint8* stream, int bytes) {
  MixSounds(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)),
            static_cast<std::int64_t>(SDL_GetTicks64()));
}

SoundSlot* FindSound(int sound) {
  if (sound < 0) return nullptr;
  SoundSlot& slot = SoundTable[sound % MaxSounds];
  return slot.live && slot.generation == sound / MaxSounds ? &slot : nullptr;
}

// Where the play in `buffer` stands, in source frames.
std::int64_t PlayPosition(const SoundSlot& slot, const PlayBuffer& buffer) {
  if (DeviceRate <= 0) return buffer.startFrame;
  if (!buffer.viaRing)
    return slot.rate == DeviceRate ? buffer.position : buffer.position * slot.rate / DeviceRate;
  return buffer.startFrame + buffer.mixedFrames * slot.rate / DeviceRate;
}

// Stops every play of the slot with a fade-out; returns how many stopped plays went through the
// worker, whose buffers are listed in *ringBuffers with their stop serials (mixer lock held).
int StopPlays(SoundSlot& slot, int* ringBuffers, std::uint32_t* serials) {
  if (slot.latestBuffer >= 0 && !slot.positionSetSincePlay &&
      slot.play[slot.latestBuffer].serial == slot.latestSerial &&
      slot.play[slot.latestBuffer].state != PlayIdle)
    slot.currentFrame = PlayPosition(slot, slot.play[slot.latestBuffer]);
  int count = 0;
  for (int i = 0; i < slot.buffers; ++i) {
    PlayBuffer& buffer = slot.play[i];
    if (buffer.state == PlayIdle) continue;
    CaptureFadeTail(slot, buffer);
    buffer.state = PlayIdle;
    buffer.serial = NextSerial();
    if (buffer.viaRing) {
      ringBuffers[count] = i;
      serials[count++] = buffer.serial;
    }
  }
  return count;
}

void PostRequest(PlayBuffer& buffer, std::uint32_t serial, std::int64_t frame) {
  buffer.requestFrame.store(frame, std::memory_order_relaxed);
  buffer.requestSerial.store(serial, std::memory_order_release);
}

// Ends the slot's plays and frees what it holds; the handle becomes invalid.
void ReleaseSlot(SoundSlot& slot) {
  std::lock_guard<std::mutex> guard(StreamMutex);
  LockMixer();
  for (int i = 0; i < slot.buffers; ++i) {
    CaptureFadeTail(slot, slot.play[i]);
    slot.play[i].state = PlayIdle;
  }
  slot.live = 0;
  UnlockMixer();
  for (PlayBuffer& buffer : slot.play) ReleaseStream(&buffer);
  std::vector<float>().swap(slot.pcm);
  std::vector<float>().swap(slot.devicePcm);
  slot.devicePcmRate = 0;
  slot.path.clear();
  slot.generation = slot.generation % MaxGeneration + 1;
}
}  // namespace

void StartAudio() {
  if (AudioSubsystemUp) return;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    WriteLog(std::string("Sound: no audio device, running without sound (") + SDL_GetError() + ")");
    return;
  }
  AudioSubsystemUp = 1;
  SDL_AudioSpec wanted{};
  SDL_AudioSpec obtained{};
  wanted.freq = WantedRate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 2;
  wanted.samples = WantedBufferFrames;
  wanted.callback = AudioCallback;
  // The device may choose its own rate (we resample); SDL converts format and channels if needed.
  AudioDevice = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (AudioDevice && obtained.freq <= 0) {
    SDL_CloseAudioDevice(AudioDevice);
    AudioDevice = 0;
  }
  if (!AudioDevice) {
    WriteLog(std::string("Sound: no audio device, running without sound (") + SDL_GetError() + ")");
    return;
  }
  DeviceRate = obtained.freq;
  DeviceBufferFrames = obtained.samples;
  StartStreamWorker();
  SDL_PauseAudioDevice(AudioDevice, 0);
}

void StopAudio() {
  if (AudioDevice) SDL_CloseAudioDevice(AudioDevice);
  AudioDevice = 0;
  StopStreamWorker();
  for (SoundSlot& slot : SoundTable)
    if (slot.live) ReleaseSlot(slot);
  ClearFadeTails();
  DeviceRate = 0;
  DeviceBufferFrames = 0;
  if (AudioSubsystemUp) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  AudioSubsystemUp = 0;
}

// `buffers` below 1 counts as 1, above MaxPlayBuffers as MaxPlayBuffers. -1 also when all
// MaxSounds handles are in use.
int LoadSound(const std::string& path, int buffers) {
  int index = 0;
  while (index < MaxSounds && SoundTable[index].live) ++index;
  if (index == MaxSounds) return -1;
  SoundDecoder decoder;
  std::vector<float> pcm;
  if (OpenSoundFile(path, &decoder) != 0) return -1;
  const int rate = decoder.rate;
  int inMemory = 0;
  if (decoder.totalFrames >= 0 &&
      decoder.totalFrames <= static_cast<std::int64_t>(ShortSoundSeconds) * rate) {
    // The length the file declares chose memory, so the decode stops a little past it: a file
    // that goes on streams instead (each play seeks the decoder first), its length unknown.
    const std::int64_t limit = decoder.totalFrames + static_cast<std::int64_t>(MemoryMarginSeconds) * rate;
    if (DecodeUpTo(&decoder, &pcm, limit + 1) <= limit) {
      CloseSoundDecoder(&decoder);
      inMemory = 1;
    } else {
      WriteLog("Sound: " + path + " runs past the length it declares; it streams");
      std::vector<float>().swap(pcm);
      decoder.totalFrames = -1;
    }
  }
  // The slot is not live, so neither the mixer nor the worker looks at it until it is published.
  SoundSlot& slot = SoundTable[index];
  slot.buffers = std::clamp(buffers, 1, MaxPlayBuffers);
  slot.rate = rate;
  slot.inMemory = inMemory;
  slot.totalFrames = inMemory ? static_cast<std::int64_t>(pcm.size() / 2) : decoder.totalFrames;
  slot.devicePcmRate = 0;
  const bool clapLength = pcm.size() / 2 <= static_cast<std::size_t>(ShortSoundSeconds) * rate;
  if (inMemory && clapLength && AudioDevice && rate != DeviceRate &&
      ResampleWhole(pcm, rate, DeviceRate, &slot.devicePcm) == 0)
    slot.devicePcmRate = DeviceRate;
  slot.pcm = std::move(pcm);
  slot.path = path;
  slot.playCount = 0;
  slot.currentFrame = 0;
  slot.positionSetSincePlay = 0;
  slot.latestBuffer = -1;
  slot.latestSerial = 0;
  slot.firstMixedFrame = -1;
  slot.firstMixedTicks = -1;
  slot.firstMixedDeviceFrame = -1;
  slot.latestMixedFrames = 0;
  for (PlayBuffer& buffer : slot.play) {
    buffer.state = PlayIdle;
    buffer.serial = 0;
    buffer.mixedFrames = 0;
    buffer.startOrder = 0;
  }
  if (!inMemory) {
    slot.play[0].decoder = decoder;  // the first play buffer streams through the decoder opened here
    for (int i = 0; i < slot.buffers; ++i) slot.play[i].ring.reset(new float[2 * RingFrames]);
  }
  std::lock_guard<std::mutex> guard(StreamMutex);
  LockMixer();
  slot.live = 1;
  UnlockMixer();
  return slot.generation * MaxSounds + index;
}

int PlaySoundHandle(int sound, int fromTop) {
  SoundSlot* slot = FindSound(sound);
  if (!slot) return -1;
  if (!AudioDevice) return 0;
  // Rings are allocated before their first request, so the worker never sees them change.
  if (!slot->inMemory || slot->rate != DeviceRate)
    for (int i = 0; i < slot->buffers; ++i)
      if (!slot->play[i].ring) slot->play[i].ring.reset(new float[2 * RingFrames]);
  LockMixer();
  const std::int64_t start = fromTop ? 0 : slot->currentFrame;
  // From memory the mixer reads the sound at the device rate directly; a resampled copy serves
  // plays from the top only, since a play from frame F must resample from F itself.
  const int direct = slot->inMemory &&
                     (slot->rate == DeviceRate || (start == 0 && slot->devicePcmRate == DeviceRate));
  const int viaRing = !direct;
  int chosen = -1;
  for (int i = 0; i < slot->buffers && chosen < 0; ++i)
    if (slot->play[i].state == PlayIdle) chosen = i;
  if (chosen < 0) {
    chosen = 0;
    for (int i = 1; i < slot->buffers; ++i)
      if (slot->play[i].startOrder < slot->play[chosen].startOrder) chosen = i;
  }
  PlayBuffer& buffer = slot->play[chosen];
  CaptureFadeTail(*slot, buffer);
  buffer.serial = NextSerial();
  buffer.state = viaRing ? PlayWaiting : PlaySounding;
  buffer.viaRing = viaRing;
  buffer.startFrame = start;
  buffer.position = start;
  buffer.mixedFrames = 0;
  buffer.rampFrame = 0;
  buffer.startOrder = ++slot->playCount;
  slot->latestBuffer = chosen;
  slot->latestSerial = buffer.serial;
  slot->positionSetSincePlay = 0;
  slot->firstMixedFrame = -1;
  slot->firstMixedTicks = -1;
  slot->firstMixedDeviceFrame = -1;
  slot->latestMixedFrames = 0;
  const std::uint32_t serial = buffer.serial;
  UnlockMixer();
  // A direct play in a buffer with a ring stops whatever the worker still streams into it.
  if (viaRing || buffer.ring) {
    PostRequest(buffer, serial, viaRing ? start : -1);
    WakeStreamWorker();
  }
  return 0;
}

// A negative frame counts as 0 (the top); a frame past the end makes the next play silent.
int SetSoundPosition(int sound, std::int64_t frame) {
  SoundSlot* slot = FindSound(sound);
  if (!slot) return -1;
  LockMixer();
  slot->currentFrame = std::max<std::int64_t>(frame, 0);
  slot->positionSetSincePlay = 1;
  UnlockMixer();
  return 0;
}

// The current position becomes where the latest play stood, so a play from it resumes there.
int StopSoundHandle(int sound) {
  SoundSlot* slot = FindSound(sound);
  if (!slot) return -1;
  int ringBuffers[MaxPlayBuffers];
  std::uint32_t serials[MaxPlayBuffers];
  LockMixer();
  const int count = StopPlays(*slot, ringBuffers, serials);
  UnlockMixer();
  for (int i = 0; i < count; ++i) PostRequest(slot->play[ringBuffers[i]], serials[i], -1);
  if (count > 0) WakeStreamWorker();
  return 0;
}

int IsSoundPlaying(int sound) {
  SoundSlot* slot = FindSound(sound);
  if (!slot || !AudioDevice) return 0;
  int playing = 0;
  LockMixer();
  for (int i = 0; i < slot->buffers; ++i) playing |= slot->play[i].state != PlayIdle;
  UnlockMixer();
  return playing;
}

int DeleteSound(int sound) {
  SoundSlot* slot = FindSound(sound);
  if (!slot) return -1;
  ReleaseSlot(*slot);
  return 0;
}

int AudioDeviceOpen() { return AudioDevice != 0; }
int AudioDeviceRate() { return DeviceRate; }
int AudioBufferFrames() { return DeviceBufferFrames; }

std::int64_t FirstMixedSourceFrame(int sound) {
  SoundSlot* slot = FindSound(sound);
  if (!slot) return -1;
  LockMixer();
  const std::int64_t frame = slot->firstMixedFrame;
  UnlockMixer();
  return frame;
}

std::int64_t FirstMixedTicks(int sound) {
  SoundSlot* slot = FindSound(sound);
  if (!slot) return -1;
  LockMixer();
  const std::int64_t ticks = slot->firstMixedTicks;
  UnlockMixer();
  return ticks;
}

std::int64_t DeviceFramesMixedSoFar() {
  LockMixer();
  const std::int64_t frames = DeviceFramesMixed;
  UnlockMixer();
  return frames;
}

std::int64_t FirstMixedDeviceFrame(int sound) {
  SoundSlot* slot = FindSound(sound);
  if (!slot) return -1;
  LockMixer();
  const std::int64_t frame = slot->firstMixedDeviceFrame;
  UnlockMixer();
  return frame;
}

std::int64_t MixedFramesSincePlay(int sound) {
  SoundSlot* slot = FindSound(sound);
  if (!slot) return 0;
  LockMixer();
  const std::int64_t frames = slot->latestMixedFrames;
  UnlockMixer();
  return frames;
}

int StreamedFramesReady(int sound) {
  SoundSlot* slot = FindSound(sound);
  if (!slot || !AudioDevice) return 0;
  LockMixer();
  int ready = 0;
  if (slot->latestBuffer >= 0) {
    const PlayBuffer& buffer = slot->play[slot->latestBuffer];
    const bool current = buffer.serial == slot->latestSerial && buffer.state != PlayIdle &&
                         buffer.readySerial.load(std::memory_order_acquire) == buffer.serial;
    if (!buffer.viaRing && buffer.serial == slot->latestSerial) ready = -1;
    else if (current)
      ready = static_cast<int>(buffer.ringWritten.load(std::memory_order_acquire) -
                               buffer.ringRead.load(std::memory_order_relaxed));
  }
  UnlockMixer();
  return ready;
}

int StreamReachedEnd(int sound) {
  SoundSlot* slot = FindSound(sound);
  if (!slot || !AudioDevice) return 0;
  LockMixer();
  int ended = 0;
  if (slot->latestBuffer >= 0) {
    const PlayBuffer& buffer = slot->play[slot->latestBuffer];
    ended = buffer.viaRing && buffer.serial == slot->latestSerial &&
            buffer.endSerial.load(std::memory_order_acquire) == buffer.serial;
  }
  UnlockMixer();
  return ended;
}

int StreamedPlaysShortOf(int sound, int frames) {
  SoundSlot* slot = FindSound(sound);
  if (!slot || !AudioDevice) return 0;
  LockMixer();
  int count = 0;
  for (int i = 0; i < slot->buffers; ++i) {
    const PlayBuffer& buffer = slot->play[i];
    if (buffer.state == PlayIdle || !buffer.viaRing) continue;
    // The ready and end serials are published after the frames they cover.
    const bool ready = buffer.readySerial.load(std::memory_order_acquire) == buffer.serial;
    const bool ended = buffer.endSerial.load(std::memory_order_acquire) == buffer.serial;
    const std::uint64_t held =
        buffer.ringWritten.load(std::memory_order_acquire) - buffer.ringRead.load(std::memory_order_relaxed);
    count += !ready || (!ended && held < static_cast<std::uint64_t>(std::max(frames, 0)));
  }
  UnlockMixer();
  return count;
}

void PauseAudioDevice(int paused) {
  if (AudioDevice) SDL_PauseAudioDevice(AudioDevice, paused ? 1 : 0);
}

void MixForTest(float* out, int frames) {
  if (frames <= 0) return;
  if (!AudioDevice) {
    std::fill_n(out, 2 * frames, 0.0f);
    return;
  }
  LockMixer();
  MixSounds(out, frames, static_cast<std::int64_t>(SDL_GetTicks64()));
  UnlockMixer();
}
