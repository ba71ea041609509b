// The stream worker: decodes streamed sounds, and resamples every play whose rate differs from the
// device's, into each play buffer's ring ahead of the callback. A new play seeks its decoder to the
// requested frame, starts a fresh resampler there (so the first frame out is that frame) and
// pre-fills the ring before the mixer may sound it.
extern "C" {
#include <libswresample/swresample.h>
}

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "platform/sdl/sound_resample.h"
#include "platform/sdl/sound_state.h"

// Held by the worker while it services the table, and by the main thread while it changes a slot.
std::mutex StreamMutex;

namespace {
// Source frames decoded per step (fewer when resampling up by a large ratio).
constexpr int ChunkFrames = 1024;
// Device frames a new play has ready before it may sound (about 45 ms at 44100).
constexpr int PrefillFrames = 2048;
// The worker looks at the rings this often even when nobody wakes it.
constexpr auto WorkerPeriod = std::chrono::milliseconds(4);

// Worker thread; started by StartStreamWorker, joined by StopStreamWorker.
std::thread Worker;
// Wake-up of the worker; WakePosted and WorkerStopping are under WakeMutex, set by the main thread
// and cleared by the worker (WorkerStopping by StopStreamWorker).
std::mutex WakeMutex;
std::condition_variable WakeSignal;
bool WakePosted = false;
bool WorkerStopping = false;
// Scratch of the worker thread: decoded frames, and resampled ones (grown as needed).
float DecodeScratch[2 * ChunkFrames];
std::vector<float> ResampleScratch;
// Kernel thread id of the worker; set by the worker as it starts, 0 once StopStreamWorker joined it.
std::atomic<int> WorkerThreadId{0};

void WriteRing(PlayBuffer& buffer, const float* frames, int count) {
  const std::uint64_t written = buffer.ringWritten.load(std::memory_order_relaxed);
  for (int i = 0; i < count;) {
    const int at = static_cast<int>((written + i) % RingFrames);
    const int run = std::min(count - i, RingFrames - at);
    std::copy_n(frames + 2 * i, 2 * run, buffer.ring.get() + 2 * at);
    i += run;
  }
  buffer.ringWritten.store(written + count, std::memory_order_release);
}

// Decodes and resamples into the ring until it holds `target` frames or the source ends;
// at most `budget` source frames per call. Returns 1 while the play wants more.
int FillRing(PlayBuffer& buffer, int target, int budget) {
  while (buffer.streaming && budget > 0) {
    const std::uint64_t buffered = buffer.ringWritten.load(std::memory_order_relaxed) -
                                   buffer.ringRead.load(std::memory_order_acquire);
    if (buffered >= static_cast<std::uint64_t>(target)) return 0;
    const int room = RingFrames - static_cast<int>(buffered);
    const int chunk = buffer.chunkFrames;
    const int maxOut = buffer.resampler ? swr_get_out_samples(buffer.resampler, chunk) : chunk;
    if (maxOut > room) return 0;
    const int got = ReadSoundDecoder(&buffer.decoder, DecodeScratch, chunk);
    budget -= chunk;
    if (!buffer.resampler) {
      WriteRing(buffer, DecodeScratch, got);
    } else {
      if (ResampleScratch.size() < 2 * static_cast<std::size_t>(maxOut)) ResampleScratch.resize(2 * maxOut);
      uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(ResampleScratch.data())};
      const uint8_t* inPlanes[1] = {reinterpret_cast<const uint8_t*>(DecodeScratch)};
      // No input drains the resampler at the end.
      const int made = swr_convert(buffer.resampler, outPlanes, maxOut, got > 0 ? inPlanes : nullptr, got);
      if (made > 0) WriteRing(buffer, ResampleScratch.data(), made);
    }
    if (got == 0) {
      buffer.streaming = 0;
      buffer.endSerial.store(buffer.handledSerial, std::memory_order_release);
    }
  }
  return buffer.streaming;
}

// Opens (once) and positions the play buffer's source and gives it a fresh resampler; false when
// the source cannot reach `frame`.
bool StartSource(SoundSlot& slot, PlayBuffer& buffer, std::int64_t frame) {
  if (slot.inMemory) {
    if (buffer.decoder.kind != DecoderMemory) OpenMemorySource(&slot.pcm, slot.rate, &buffer.decoder);
  } else if (buffer.decoder.kind == DecoderNone && OpenSoundFile(slot.path, &buffer.decoder) != 0) {
    return false;
  }
  if (SeekSoundDecoder(&buffer.decoder, frame) != 0) return false;
  swr_free(&buffer.resampler);
  // One step of output stays well within the ring whatever the ratio of the rates.
  const std::int64_t fitting = static_cast<std::int64_t>(RingFrames / 8) * slot.rate / DeviceRate;
  buffer.chunkFrames = static_cast<int>(std::clamp<std::int64_t>(fitting, 64, ChunkFrames));
  if (slot.rate == DeviceRate) return true;
  buffer.resampler = OpenResampler(slot.rate, DeviceRate);
  return buffer.resampler != nullptr;
}

// Takes up a new request of the main thread: drops what the ring holds of the last play (the
// mixer no longer reads it), then starts and pre-fills the new play, or just stops.
void ServiceRequest(SoundSlot& slot, PlayBuffer& buffer) {
  const std::uint32_t request = buffer.requestSerial.load(std::memory_order_acquire);
  if (request == buffer.handledSerial) return;
  const std::int64_t frame = buffer.requestFrame.load(std::memory_order_relaxed);
  buffer.handledSerial = request;
  buffer.streaming = 0;
  buffer.ringRead.store(buffer.ringWritten.load(std::memory_order_relaxed), std::memory_order_relaxed);
  if (frame < 0) return;
  if (StartSource(slot, buffer, frame)) {
    buffer.streaming = 1;
    FillRing(buffer, PrefillFrames, RingFrames);
  } else {
    buffer.endSerial.store(request, std::memory_order_release);
  }
  buffer.readySerial.store(request, std::memory_order_release);
}

// One round over the table: every new request first, then one step of top-up per playing stream.
// Returns 1 while some stream wants more.
int ServiceTable() {
  std::lock_guard<std::mutex> guard(StreamMutex);
  for (SoundSlot& slot : SoundTable)
    if (slot.live)
      for (int i = 0; i < slot.buffers; ++i) ServiceRequest(slot, slot.play[i]);
  int more = 0;
  for (SoundSlot& slot : SoundTable)
    if (slot.live)
      for (int i = 0; i < slot.buffers; ++i)
        if (slot.play[i].streaming) more |= FillRing(slot.play[i], RingFrames, 4 * ChunkFrames);
  return more;
}

void WorkerMain() {
  WorkerThreadId.store(static_cast<int>(gettid()));
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(WakeMutex);
      WakeSignal.wait_for(lock, WorkerPeriod, [] { return WakePosted || WorkerStopping; });
      if (WorkerStopping) return;
      WakePosted = false;
    }
    while (ServiceTable()) {
      {
        std::lock_guard<std::mutex> lock(WakeMutex);
        if (WorkerStopping) return;
      }
      std::this_thread::yield();  // lets a waiting LoadSound or DeleteSound take StreamMutex
    }
  }
}
}  // namespace

void StartStreamWorker() {
  if (Worker.joinable()) return;
  WorkerStopping = false;
  WakePosted = false;
  Worker = std::thread(WorkerMain);
}

void StopStreamWorker() {
  if (!Worker.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(WakeMutex);
    WorkerStopping = true;
  }
  WakeSignal.notify_one();
  Worker.join();
  WorkerThreadId.store(0);
}

int StreamWorkerThreadId() { return WorkerThreadId.load(); }

void WakeStreamWorker() {
  {
    std::lock_guard<std::mutex> lock(WakeMutex);
    WakePosted = true;
  }
  WakeSignal.notify_one();
}

void ReleaseStream(PlayBuffer* buffer) {
  CloseSoundDecoder(&buffer->decoder);
  swr_free(&buffer->resampler);
  buffer->ring.reset();
  buffer->ringWritten.store(0);
  buffer->ringRead.store(0);
  buffer->requestFrame.store(-1);
  buffer->requestSerial.store(0);
  buffer->readySerial.store(0);
  buffer->endSerial.store(0);
  buffer->handledSerial = 0;
  buffer->streaming = 0;
}
