// Memory for pictures. A full-screen picture is 8 MB decoded, and a software texture as much
// again; start-up and the select screen make dozens of them in a burst, on the decoding workers and
// the drawing thread. From the C library each would be fresh memory: thousands of 4 KB page faults
// apiece, on whichever thread touches it first. SDL's blocks of 2 MB and more (surfaces, software
// textures) are therefore mapped here on 2 MB boundaries, advised for huge pages, and kept for the
// next block of the same size when freed, up to a bound. Smaller blocks are the C library's.
#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/sdl/backend.h"

namespace {

constexpr std::size_t HugePageSize = std::size_t{2} << 20;
// Freed large blocks kept for reuse, in bytes; beyond it they go back to the system.
constexpr std::size_t KeptBytesLimit = std::size_t{192} << 20;

// Large blocks: every live one with its mapped size, and the freed ones kept for reuse. Written by
// the SDL allocator functions on any thread under LargeBlockLock; never emptied.
std::mutex LargeBlockLock;
std::unordered_map<void*, std::size_t> LiveLargeBlocks;
std::vector<std::pair<void*, std::size_t>> KeptLargeBlocks;
std::size_t KeptBytes = 0;

// A new mapping of size bytes (a multiple of 2 MB) starting on a 2 MB boundary; nullptr on failure.
void* MapAligned(std::size_t size) {
  const std::size_t span = size + HugePageSize;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + HugePageSize - 1) & ~(std::uintptr_t{HugePageSize} - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const std::uintptr_t end = start + span;
  if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
  void* block = reinterpret_cast<void*>(aligned);
  madvise(block, size, MADV_HUGEPAGE);
  return block;
}

// A large block of at least size bytes: a kept one of the same mapped size, else a new mapping.
void* AllocateLarge(std::size_t size) {
  const std::size_t mapped = (size + HugePageSize - 1) & ~(HugePageSize - 1);
  if (mapped < size) return nullptr;  // size near the top of the address space
  std::lock_guard<std::mutex> lock(LargeBlockLock);
  void* block = nullptr;
  const auto kept = std::find_if(KeptLargeBlocks.begin(), KeptLargeBlocks.end(),
                                 [mapped](const auto& entry) { return entry.second == mapped; });
  if (kept != KeptLargeBlocks.end()) {
    block = kept->first;
    KeptBytes -= mapped;
    *kept = KeptLargeBlocks.back();
    KeptLargeBlocks.pop_back();
  } else {
    block = MapAligned(mapped);
    if (!block) return nullptr;
  }
  LiveLargeBlocks.emplace(block, mapped);
  return block;
}

// Frees a large block of ours (kept or unmapped); false when block is not one.
bool FreeLarge(void* block) {
  std::lock_guard<std::mutex> lock(LargeBlockLock);
  const auto live = LiveLargeBlocks.find(block);
  if (live == LiveLargeBlocks.end()) return false;
  const std::size_t mapped = live->second;
  LiveLargeBlocks.erase(live);
  if (KeptBytes + mapped <= KeptBytesLimit) {
    KeptLargeBlocks.emplace_back(block, mapped);
    KeptBytes += mapped;
  } else {
    munmap(block, mapped);
  }
  return true;
}

// The usable size of a large block of ours; 0 when block is not one.
std::size_t LargeSize(void* block) {
  std::lock_guard<std::mutex> lock(LargeBlockLock);
  const auto live = LiveLargeBlocks.find(block);
  return live == LiveLargeBlocks.end() ? 0 : live->second;
}

void* PictureMalloc(std::size_t size) {
  return size < HugePageSize ? std::malloc(size) : AllocateLarge(size);
}
void* PictureCalloc(std::size_t count, std::size_t size) { return std::calloc(count, size); }
void* PictureRealloc(void* old, std::size_t size) {
  const std::size_t oldLarge = old ? LargeSize(old) : 0;
  if (oldLarge == 0 && size < HugePageSize) return std::realloc(old, size);
  void* block = PictureMalloc(size);
  if (!block || !old) return block;
  std::memcpy(block, old, std::min(size, oldLarge ? oldLarge : malloc_usable_size(old)));
  if (!FreeLarge(old)) std::free(old);
  return block;
}
void PictureFree(void* block) {
  if (block && !FreeLarge(block)) std::free(block);
}

}  // namespace

void TuneMemoryForPictures() {
  static bool tuned = false;
  if (tuned) return;
  tuned = true;
  // Blocks from before the switch are the C library's and are still freed by it.
  SDL_SetMemoryFunctions(PictureMalloc, PictureCalloc, PictureRealloc, PictureFree);
}
