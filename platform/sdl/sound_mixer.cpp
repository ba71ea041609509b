// The mixing routine of the audio callback: direct plays from memory, plays through the worker's
// ring, and the fade-outs of stopped plays. Never waits: a ring that runs dry mixes what it holds.
#include <algorithm>

#include "platform/sdl/sound_state.h"

// Running fade-outs; written by CaptureFadeTail (main thread, mixer lock held) and MixSounds,
// emptied by ClearFadeTails.
FadeTail TailTable[MaxTails];
// Frames mixed so far; advanced by MixSounds at the end of every call, never reset.
std::int64_t DeviceFramesMixed = 0;

namespace {
// Tail that the next fade-out takes; round robin, so the oldest is replaced first.
int NextTail = 0;

// Gain of frame `frame` of a play's fade-in, and of frame `frame` of a fade-out.
float RampIn(int frame) { return frame < RampFrames ? (frame + 1) / float(RampFrames + 1) : 1.0f; }
float RampOut(int frame) { return 1.0f - (frame + 1) / float(RampFrames + 1); }

// Adds `count` frames of `source` into out, the first ones faded in from `rampFrame` on.
void AddFrames(float* out, const float* source, int count, int rampFrame) {
  int i = 0;
  for (; i < count && rampFrame + i < RampFrames; ++i) {
    const float gain = RampIn(rampFrame + i);
    out[2 * i] += source[2 * i] * gain;
    out[2 * i + 1] += source[2 * i + 1] * gain;
  }
  for (; i < count; ++i) {
    out[2 * i] += source[2 * i];
    out[2 * i + 1] += source[2 * i + 1];
  }
}

void MixTails(float* out, int frames) {
  for (FadeTail& tail : TailTable) {
    const int count = std::min(frames, tail.length - tail.next);
    if (count <= 0) continue;
    const float* source = tail.frames + 2 * tail.next;
    for (int i = 0; i < 2 * count; ++i) out[i] += source[i];
    tail.next += count;
  }
}

// Mixes a play that reads the sound at the device rate from memory; sets *ended at its end.
int MixDirect(const SoundSlot& slot, PlayBuffer& buffer, float* out, int frames, bool* ended) {
  const std::vector<float>& pcm = DirectPcm(slot);
  const std::int64_t total = static_cast<std::int64_t>(pcm.size() / 2);
  const int count = static_cast<int>(std::clamp<std::int64_t>(total - buffer.position, 0, frames));
  AddFrames(out, pcm.data() + 2 * buffer.position, count, buffer.rampFrame);
  buffer.position += count;
  *ended = buffer.position >= total;
  return count;
}

// Mixes what the ring holds of a play through the worker; sets *ended once the worker has
// delivered the last frames and they are mixed.
int MixRing(PlayBuffer& buffer, float* out, int frames, bool* ended) {
  const bool last = buffer.endSerial.load(std::memory_order_acquire) == buffer.serial;
  const std::uint64_t written = buffer.ringWritten.load(std::memory_order_acquire);
  const std::uint64_t read = buffer.ringRead.load(std::memory_order_relaxed);
  const int count = static_cast<int>(std::min<std::uint64_t>(written - read, frames));
  const int start = static_cast<int>(read % RingFrames);
  const int first = std::min(count, RingFrames - start);
  AddFrames(out, buffer.ring.get() + 2 * start, first, buffer.rampFrame);
  AddFrames(out + 2 * first, buffer.ring.get(), count - first, buffer.rampFrame + first);
  buffer.ringRead.store(read + count, std::memory_order_release);
  *ended = last && read + count == written;
  return count;
}
}  // namespace

void MixSounds(float* out, int frames, std::int64_t ticks) {
  std::fill_n(out, 2 * frames, 0.0f);
  MixTails(out, frames);
  for (SoundSlot& slot : SoundTable) {
    if (!slot.live) continue;
    for (int i = 0; i < slot.buffers; ++i) {
      PlayBuffer& buffer = slot.play[i];
      if (buffer.state == PlayWaiting &&
          buffer.readySerial.load(std::memory_order_acquire) == buffer.serial)
        buffer.state = PlaySounding;
      if (buffer.state != PlaySounding) continue;
      bool ended = false;
      const int mixed = buffer.viaRing ? MixRing(buffer, out, frames, &ended)
                                       : MixDirect(slot, buffer, out, frames, &ended);
      buffer.rampFrame = std::min(RampFrames, buffer.rampFrame + mixed);
      const bool latest = i == slot.latestBuffer && buffer.serial == slot.latestSerial;
      if (latest && mixed > 0) {
        if (buffer.mixedFrames == 0) {
          slot.firstMixedFrame = buffer.startFrame;
          slot.firstMixedTicks = ticks;
          slot.firstMixedDeviceFrame = DeviceFramesMixed;
        }
        slot.latestMixedFrames += mixed;
      }
      buffer.mixedFrames += mixed;
      if (ended) {
        buffer.state = PlayIdle;
        if (latest && !slot.positionSetSincePlay) slot.currentFrame = 0;
      }
    }
  }
  DeviceFramesMixed += frames;
  // Full scale at most; a sample that is not a number (a broken file) becomes silence.
  for (int i = 0; i < 2 * frames; ++i) {
    const float v = out[i];
    if (!(v >= -1.0f && v <= 1.0f)) out[i] = v > 1.0f ? 1.0f : v < -1.0f ? -1.0f : 0.0f;
  }
}

void CaptureFadeTail(const SoundSlot& slot, const PlayBuffer& buffer) {
  if (buffer.state != PlaySounding) return;
  FadeTail& tail = TailTable[NextTail];
  NextTail = (NextTail + 1) % MaxTails;
  float source[2 * RampFrames];
  int count = 0;
  if (!buffer.viaRing) {
    const std::vector<float>& pcm = DirectPcm(slot);
    const std::int64_t total = static_cast<std::int64_t>(pcm.size() / 2);
    count = static_cast<int>(std::clamp<std::int64_t>(total - buffer.position, 0, RampFrames));
    std::copy_n(pcm.data() + 2 * buffer.position, 2 * count, source);
  } else {
    const std::uint64_t written = buffer.ringWritten.load(std::memory_order_acquire);
    const std::uint64_t read = buffer.ringRead.load(std::memory_order_relaxed);
    count = static_cast<int>(std::min<std::uint64_t>(written - read, RampFrames));
    for (int i = 0; i < count; ++i) {
      const float* frame = buffer.ring.get() + 2 * ((read + i) % RingFrames);
      source[2 * i] = frame[0];
      source[2 * i + 1] = frame[1];
    }
  }
  for (int i = 0; i < count; ++i) {
    const float gain = RampIn(buffer.rampFrame + i) * RampOut(i);
    tail.frames[2 * i] = source[2 * i] * gain;
    tail.frames[2 * i + 1] = source[2 * i + 1] * gain;
  }
  tail.length = count;
  tail.next = 0;
}

void ClearFadeTails() {
  for (FadeTail& tail : TailTable) tail.length = tail.next = 0;
}
