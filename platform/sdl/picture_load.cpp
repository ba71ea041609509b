// Picture loads and the prefetch cache: PrefetchGraphs adds the files that the next loads will
// read to the current batch; a small pool of worker threads decodes them in list order into
// ARGB8888 surfaces, and each load of a listed path takes one listing's surface. Textures are made
// by the caller on the drawing thread, one per file and batch: later loads of the file in the batch
// share it. Whatever no load took is freed by ReleasePrefetchedGraphs, which ends the batch.
//
// Decoding memory: a decode reserves OpenedPicture::decodeBytes from its start until its picture
// is stored, and a stored picture counts its surface until its last listing is handed out. A
// worker starts a decode only when its reservation fits DecodeBytesBudget beside all that is
// counted, or when nothing is (one legal picture may need more than the budget). The drawing
// thread never waits for the budget, since only it hands out the pictures that hold it: its own
// decodes reserve regardless, and a decode it waits for starts at once. It runs one such decode at
// a time, so at most max(DecodeBytesBudget, MaxDecodeBytes) + MaxDecodeBytes is counted at once
// whatever the number of workers, plus the pictures of such decodes kept for later listings.
#include "platform/sdl/picture_load.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/graphics.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/graphics_internal.h"

namespace {

constexpr unsigned MaxWorkers = 8;

enum class JobState { Waiting, Decoding, Done };

// One listed file; a file listed n times is decoded once and serves n loads.
struct PrefetchJob {
  std::string path;  // absolute, normalised
  int usesLeft = 0;
  JobState state = JobState::Waiting;
  bool wanted = false;  // a load waits for it: its decode starts whatever the budget
  DecodedPicture picture;
  int texture = -1;  // the graph table's texture of this file, made by its first load
};

// The current batch. Jobs grows by PrefetchGraphs under BatchLock (a deque, so that a worker's job
// stays in place) and is emptied by ReleasePrefetchedGraphs after the workers stopped; JobIndex is
// the drawing thread's alone. A job's fields, NextJob, ReservedBytes, PeakBytes and StopWorkers
// change only under BatchLock.
std::mutex BatchLock;
std::condition_variable BatchChanged;
std::deque<PrefetchJob> Jobs;
std::unordered_map<std::string, size_t> JobIndex;
size_t NextJob = 0;  // no job before it is still waiting
// Reservations of decodes underway and surfaces of finished jobs not yet handed out for the last
// time; back to 0 when a batch ends. PeakBytes: its most since TakePeakDecodeBytes.
std::int64_t ReservedBytes = 0;
std::int64_t PeakBytes = 0;
bool StopWorkers = false;
int BatchMaxWidth = DefaultMaxTextureSide;
int BatchMaxHeight = DefaultMaxTextureSide;
// Started by PrefetchGraphs, joined by ReleasePrefetchedGraphs; drawing thread only. Idle workers
// wait for more jobs until the batch ends.
std::vector<std::thread> Workers;
// Set by SetPrefetchCores (tests); 0 means the machine's cores.
unsigned PrefetchCores = 0;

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

// Under BatchLock.
void Reserve(std::int64_t bytes) {
  ReservedBytes += bytes;
  PeakBytes = std::max(PeakBytes, ReservedBytes);
}

void Unreserve(std::int64_t bytes) {
  ReservedBytes -= bytes;
  BatchChanged.notify_all();
}

// Under BatchLock: whether a decode of bytes may start on a worker.
bool FitsBudget(std::int64_t bytes) {
  return ReservedBytes == 0 || ReservedBytes + bytes <= DecodeBytesBudget;
}

// Decodes an opened picture outside the lock under a reservation of what it may hold; the lock is
// held again on return.
DecodedPicture DecodeReserved(OpenedPicture* opened, std::unique_lock<std::mutex>& lock) {
  const std::int64_t bytes = opened->decodeBytes;
  Reserve(bytes);
  lock.unlock();
  DecodedPicture picture = DecodeOpenedPicture(opened);
  lock.lock();
  Unreserve(bytes);
  return picture;
}

// Under BatchLock: stores a decoded picture, which holds its bytes from now on, and wakes whoever
// waits for it.
void FinishJob(PrefetchJob& job, DecodedPicture picture) {
  job.picture = std::move(picture);
  job.state = JobState::Done;
  Reserve(SurfaceBytes(job.picture.surface));
  BatchChanged.notify_all();
}

// Takes a waiting job and opens its file outside the lock; the lock is held again on return.
OpenedPicture OpenJob(PrefetchJob& job, std::unique_lock<std::mutex>& lock) {
  job.state = JobState::Decoding;
  const std::string path = job.path;
  lock.unlock();
  OpenedPicture opened = OpenPicture(path, BatchMaxWidth, BatchMaxHeight);
  lock.lock();
  return opened;
}

// Under BatchLock: moves NextJob to the first waiting job; false when none waits.
bool FindWaitingJob() {
  while (NextJob < Jobs.size() && Jobs[NextJob].state != JobState::Waiting) ++NextJob;
  return NextJob < Jobs.size();
}

void WorkerLoop() {
  std::unique_lock<std::mutex> lock(BatchLock);
  for (;;) {
    BatchChanged.wait(lock, [] {
      return StopWorkers || (ReservedBytes < DecodeBytesBudget && FindWaitingJob());
    });
    if (StopWorkers) return;
    PrefetchJob& job = Jobs[NextJob];
    OpenedPicture opened = OpenJob(job, lock);
    BatchChanged.wait(lock, [&] {
      return StopWorkers || job.wanted || FitsBudget(opened.decodeBytes);
    });
    if (StopWorkers) {
      CloseOpenedPicture(&opened);
      return;
    }
    FinishJob(job, DecodeReserved(&opened, lock));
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
  if (job.state == JobState::Waiting) {
    OpenedPicture opened = OpenJob(job, lock);
    FinishJob(job, DecodeReserved(&opened, lock));
  } else if (job.state == JobState::Decoding) {
    job.wanted = true;
    BatchChanged.notify_all();
  }
  BatchChanged.wait(lock, [&job] { return job.state == JobState::Done; });
  claim->picture = job.picture;
  claim->batchTexture = &job.texture;
  DecodedPicture* out = &claim->picture;
  if (--job.usesLeft > 0) {
    if (out->surface) ++out->surface->refcount;  // the job keeps its reference for later loads
  } else {
    Unreserve(SurfaceBytes(job.picture.surface));
    job.picture.surface = nullptr;
  }
  return true;
}

}  // namespace

PictureClaim LoadPicture(const std::string& path) {
  PictureClaim claim;
  if (TakePrefetchedPicture(path, &claim)) return claim;
  int maxWidth = 0;
  int maxHeight = 0;
  LargestTextureSize(&maxWidth, &maxHeight);
  OpenedPicture opened = OpenPicture(path, maxWidth, maxHeight);
  std::unique_lock<std::mutex> lock(BatchLock);
  claim.picture = DecodeReserved(&opened, lock);
  return claim;
}

std::int64_t TakePeakDecodeBytes() {
  std::lock_guard<std::mutex> lock(BatchLock);
  const std::int64_t peak = PeakBytes;
  PeakBytes = ReservedBytes;
  return peak;
}

void SetPrefetchCores(unsigned cores) { PrefetchCores = cores; }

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
  const unsigned cores = PrefetchCores > 0 ? PrefetchCores : std::thread::hardware_concurrency();
  const unsigned pool = std::clamp(cores > 1 ? cores - 1 : 1u, 1u, MaxWorkers);
  const size_t workers = std::min<size_t>(pool, Jobs.size());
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
  std::lock_guard<std::mutex> lock(BatchLock);
  ReservedBytes = 0;
  StopWorkers = false;
}
