// Picture decoding and the prefetch cache: PrefetchGraphs adds the files that the next loads will
// read to the current batch; a small pool of worker threads decodes them in list order into
// ARGB8888 surfaces, and each load of a listed path takes one listing's surface. Textures are made
// by the caller on the drawing thread, one per file and batch: later loads of the file in the batch
// share it. Decoded pictures waiting to be taken are held to a byte budget, and whatever no load
// took is freed by ReleasePrefetchedGraphs, which ends the batch.
#include "platform/sdl/picture_load.h"

#include <SDL_image.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/graphics.h"
#include "platform/picture_size.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/graphics_internal.h"

namespace {

constexpr unsigned MaxWorkers = 8;
// Workers start no new picture while decoded pictures not yet taken hold this many bytes.
constexpr std::int64_t HeldBytesBudget = std::int64_t{128} << 20;

enum class JobState { Waiting, Decoding, Done };

// One listed file; a file listed n times is decoded once and serves n loads.
struct PrefetchJob {
  std::string path;  // absolute, normalised
  int usesLeft = 0;
  JobState state = JobState::Waiting;
  DecodedPicture picture;
  int texture = -1;  // the graph table's texture of this file, made by its first load
};

// The current batch. Jobs grows by PrefetchGraphs under BatchLock (a deque, so that a worker's job
// stays in place) and is emptied by ReleasePrefetchedGraphs after the workers stopped; JobIndex is
// the drawing thread's alone. A job's fields, NextJob, HeldBytes and StopWorkers change only under
// BatchLock.
std::mutex BatchLock;
std::condition_variable BatchChanged;
std::deque<PrefetchJob> Jobs;
std::unordered_map<std::string, size_t> JobIndex;
size_t NextJob = 0;          // no job before it is still waiting
std::int64_t HeldBytes = 0;  // surfaces of finished jobs not yet handed out for the last time
bool StopWorkers = false;
int BatchMaxWidth = DefaultMaxTextureSide;
int BatchMaxHeight = DefaultMaxTextureSide;
// Started by PrefetchGraphs, joined by ReleasePrefetchedGraphs; drawing thread only. Idle workers
// wait for more jobs until the batch ends.
std::vector<std::thread> Workers;

bool IsOpaque(const SDL_Surface* surface) {
  for (int y = 0; y < surface->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) +
                                                      static_cast<size_t>(y) * surface->pitch);
    for (int x = 0; x < surface->w; ++x)
      if ((row[x] & 0xFF000000u) != 0xFF000000u) return false;
  }
  return true;
}

// 32-bit pixels from ABGR8888 to ARGB8888 order; the surface's format still names ABGR8888.
void SwapRedAndBlue(SDL_Surface* surface) {
  for (int y = 0; y < surface->h; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) +
                                          static_cast<size_t>(y) * surface->pitch);
    for (int x = 0; x < surface->w; ++x) {
      const Uint32 p = row[x];
      row[x] = (p & 0xFF00FF00u) | (p & 0x000000FFu) << 16 | (p & 0x00FF0000u) >> 16;
    }
  }
}

std::int64_t SurfaceBytes(const SDL_Surface* surface) {
  return surface ? static_cast<std::int64_t>(surface->pitch) * surface->h : 0;
}

// The key a path is listed and looked up by; empty when it has none.
std::string NormalPath(const std::string& path) {
  if (path.empty()) return {};
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(path, error);
  return error ? std::string() : full.lexically_normal().string();
}

// Under BatchLock: stores a decoded picture and wakes whoever waits for it.
void FinishJob(PrefetchJob& job, DecodedPicture picture) {
  job.picture = std::move(picture);
  job.state = JobState::Done;
  HeldBytes += SurfaceBytes(job.picture.surface);
  BatchChanged.notify_all();
}

// Decodes a waiting job outside the lock; the lock is held again on return.
void DecodeJob(PrefetchJob& job, std::unique_lock<std::mutex>& lock) {
  job.state = JobState::Decoding;
  const std::string path = job.path;
  lock.unlock();
  DecodedPicture picture = DecodePictureFile(path, BatchMaxWidth, BatchMaxHeight);
  lock.lock();
  FinishJob(job, std::move(picture));
}

// Under BatchLock: moves NextJob to the first waiting job; false when none waits.
bool FindWaitingJob() {
  while (NextJob < Jobs.size() && Jobs[NextJob].state != JobState::Waiting) ++NextJob;
  return NextJob < Jobs.size();
}

void WorkerLoop() {
  std::unique_lock<std::mutex> lock(BatchLock);
  for (;;) {
    BatchChanged.wait(lock, [] { return StopWorkers || (HeldBytes < HeldBytesBudget && FindWaitingJob()); });
    if (StopWorkers) return;
    DecodeJob(Jobs[NextJob], lock);
  }
}

void WorkerMain() {
  WorkerLoop();
  SDL_TLSCleanup();  // the error text a failed decode left; SDL frees it only for its own threads
}

// Hands out one listing of path's picture; false when path has no listing left.
bool TakePrefetchedPicture(const std::string& path, PictureClaim* claim) {
  if (Jobs.empty()) return false;
  const auto found = JobIndex.find(NormalPath(path));
  if (found == JobIndex.end()) return false;
  std::unique_lock<std::mutex> lock(BatchLock);
  PrefetchJob& job = Jobs[found->second];
  if (job.usesLeft == 0) return false;
  if (job.state == JobState::Waiting) DecodeJob(job, lock);
  BatchChanged.wait(lock, [&job] { return job.state == JobState::Done; });
  claim->picture = job.picture;
  claim->batchTexture = &job.texture;
  DecodedPicture* out = &claim->picture;
  if (--job.usesLeft > 0) {
    if (out->surface) ++out->surface->refcount;  // the job keeps its reference for later loads
  } else {
    HeldBytes -= SurfaceBytes(job.picture.surface);
    job.picture.surface = nullptr;
    BatchChanged.notify_all();
  }
  return true;
}

}  // namespace

DecodedPicture DecodePictureFile(const std::string& path, int maxWidth, int maxHeight) {
  DecodedPicture picture;
  std::int64_t width = 0;
  std::int64_t height = 0;
  if (ReadPictureHeaderSize(path, &width, &height)) {
    picture.refusal = PictureSizeRefusal(width, height, maxWidth, maxHeight);
    if (!picture.refusal.empty()) return picture;
  }
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (!loaded) return picture;
  // Formats without a header reader are checked here, once decoded.
  picture.refusal = PictureSizeRefusal(loaded->w, loaded->h, maxWidth, maxHeight);
  if (!picture.refusal.empty()) {
    SDL_FreeSurface(loaded);
    return picture;
  }
  if (loaded->format->format == SDL_PIXELFORMAT_ABGR8888 && !SDL_HasColorKey(loaded) &&
      !SDL_HasSurfaceRLE(loaded)) {
    // What PNG files with alpha decode to: red and blue swapped in place, no second picture.
    SwapRedAndBlue(loaded);
    picture.surface = loaded;
  } else {
    // ARGB8888 turns a colour key or a palette's transparency into alpha.
    picture.surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
  }
  if (picture.surface) picture.opaque = IsOpaque(picture.surface) ? 1 : 0;
  return picture;
}

PictureClaim LoadPicture(const std::string& path) {
  PictureClaim claim;
  if (TakePrefetchedPicture(path, &claim)) return claim;
  int maxWidth = 0;
  int maxHeight = 0;
  LargestTextureSize(&maxWidth, &maxHeight);
  claim.picture = DecodePictureFile(path, maxWidth, maxHeight);
  return claim;
}

void PrefetchGraphs(const std::vector<std::string>& paths) {
  if (!MainRenderer()) return;  // nothing is loaded before the window exists
  if (Jobs.empty()) LargestTextureSize(&BatchMaxWidth, &BatchMaxHeight);
  {
    std::lock_guard<std::mutex> lock(BatchLock);
    for (const std::string& path : paths) {
      std::string key = NormalPath(path);
      if (key.empty()) continue;
      const auto [entry, added] = JobIndex.try_emplace(key, Jobs.size());
      if (added) {
        Jobs.emplace_back();
        Jobs.back().path = std::move(key);
      }
      ++Jobs[entry->second].usesLeft;
    }
  }
  BatchChanged.notify_all();
  // One core is left to the drawing thread, which makes the textures meanwhile.
  const unsigned cores = std::thread::hardware_concurrency();
  const size_t workers = std::min<size_t>(std::clamp(cores > 1 ? cores - 1 : 1u, 1u, MaxWorkers), Jobs.size());
  while (Workers.size() < workers) {
    try {
      Workers.emplace_back(WorkerMain);
    } catch (const std::system_error&) {
      break;  // fewer workers; the loads decode what none has started
    }
  }
}

void ReleasePrefetchedGraphs() {
  {
    std::lock_guard<std::mutex> lock(BatchLock);
    StopWorkers = true;
  }
  BatchChanged.notify_all();
  for (std::thread& worker : Workers) worker.join();
  Workers.clear();
  for (PrefetchJob& job : Jobs) {
    SDL_FreeSurface(job.picture.surface);
    if (job.texture >= 0) ReleaseTextureHold(job.texture);
  }
  Jobs.clear();
  JobIndex.clear();
  NextJob = 0;
  HeldBytes = 0;
  StopWorkers = false;
}
