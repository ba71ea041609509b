// Memory for pictures. A full-screen picture is 8 MB decoded, and a software texture as much
// again; start-up and the select screen make dozens of them in a burst, on the decoding workers and
// the drawing thread. From the C library each would be thousands of 4 KB page faults. SDL's blocks
// of 2 MB and more (malloc, calloc and realloc alike) are therefore mappings of their own, starting
// on a 2 MB boundary, the whole huge pages they fill advised for huge pages; a freed one is
// unmapped at once. Smaller blocks, and the large ones when the table below is full, are the C
// library's.
#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/sdl/backend.h"

namespace {

constexpr std::size_t HugePageSize = std::size_t{2} << 20;
// Live large blocks at most (8 GB and more); beyond it a large block is the C library's.
constexpr int MaxLargeBlocks = 4096;

struct LargeBlock {
  void* block = nullptr;  // nullptr: a free entry
  std::size_t mapped = 0;
};

// Every live large block with the size of its mapping. Written by the SDL allocator functions on
// any thread under LargeBlockLock; an entry is freed with its block.
std::mutex LargeBlockLock;
LargeBlock LargeBlocks[MaxLargeBlocks];

// A new mapping of size bytes (a multiple of 2 MB) starting on a 2 MB boundary, for a block of
// used bytes; nullptr on failure. Only the huge pages that the block fills are advised for huge
// pages: the tail past them is kept on small pages even where huge pages are the system's default,
// so that a block a little above 4 MB (SDL's picture with its header) costs no third huge page.
void* MapAligned(std::size_t size, std::size_t used) {
  const std::size_t span = size + HugePageSize;
  if (span < size) return nullptr;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + HugePageSize - 1) & ~(std::uintptr_t{HugePageSize} - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const std::uintptr_t end = start + span;
  if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
  void* block = reinterpret_cast<void*>(aligned);
  const std::size_t huge = used & ~(HugePageSize - 1);
  if (huge > 0) madvise(block, huge, MADV_HUGEPAGE);
  if (huge < size) madvise(static_cast<char*>(block) + huge, size - huge, MADV_NOHUGEPAGE);
  return block;
}

// Only a block on a 2 MB boundary can be ours: the others skip the lock and the table.
bool MayBeLarge(const void* block) {
  return block && (reinterpret_cast<std::uintptr_t>(block) & (HugePageSize - 1)) == 0;
}

// The table entry of block, or with nullptr a free entry; nullptr when there is none. Under
// LargeBlockLock.
LargeBlock* FindEntry(const void* block) {
  for (LargeBlock& entry : LargeBlocks)
    if (entry.block == block) return &entry;
  return nullptr;
}

// A zeroed block of at least size bytes (2 MB or more): a new mapping, or the C library's block
// when the table is full; nullptr when neither can be had.
void* AllocateLarge(std::size_t size) {
  const std::size_t mapped = (size + HugePageSize - 1) & ~(HugePageSize - 1);
  void* block = mapped >= size ? MapAligned(mapped, size) : nullptr;  // else size is near SIZE_MAX
  if (!block) return nullptr;
  {
    std::lock_guard<std::mutex> lock(LargeBlockLock);
    if (LargeBlock* entry = FindEntry(nullptr)) {
      *entry = LargeBlock{block, mapped};
      return block;
    }
  }
  munmap(block, mapped);
  return std::calloc(1, size);
}

// The mapped size of a large block of ours; 0 when block is not one.
std::size_t LargeSize(const void* block) {
  if (!MayBeLarge(block)) return 0;
  std::lock_guard<std::mutex> lock(LargeBlockLock);
  const LargeBlock* entry = FindEntry(block);
  return entry ? entry->mapped : 0;
}

// Unmaps a large block of ours; false when block is not one.
bool FreeLarge(void* block) {
  if (!MayBeLarge(block)) return false;
  LargeBlock freed;
  {
    std::lock_guard<std::mutex> lock(LargeBlockLock);
    LargeBlock* entry = FindEntry(block);
    if (!entry) return false;
    freed = *entry;
    *entry = LargeBlock{};
  }
  munmap(freed.block, freed.mapped);
  return true;
}

// SDL calls these from C: none of them may throw, and a failure is a nullptr.
void* PictureMalloc(std::size_t size) noexcept {
  return size < HugePageSize ? std::malloc(size) : AllocateLarge(size);
}
void* PictureCalloc(std::size_t count, std::size_t size) noexcept {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  const std::size_t total = count * size;
  return total < HugePageSize ? std::calloc(count, size) : AllocateLarge(total);
}
// A large block of ours stays where it is, with all its mapping, whenever size fits that mapping;
// other blocks move (copied) only to change between the C library and a mapping. On failure old
// is untouched.
void* PictureRealloc(void* old, std::size_t size) noexcept {
  const std::size_t oldMapped = LargeSize(old);
  if (oldMapped != 0 && oldMapped >= size) return old;
  if (oldMapped == 0 && size < HugePageSize) return std::realloc(old, size);
  void* block = AllocateLarge(size);
  if (!block || !old) return block;
  std::memcpy(block, old, std::min(size, oldMapped ? oldMapped : malloc_usable_size(old)));
  if (!FreeLarge(old)) std::free(old);
  return block;
}
void PictureFree(void* block) noexcept {
  if (!FreeLarge(block)) std::free(block);
}

}  // namespace

void TuneMemoryForPictures() {
  static bool tuned = false;
  if (tuned) return;
  tuned = true;
  // Blocks from before the switch are the C library's and are still freed by it.
  SDL_SetMemoryFunctions(PictureMalloc, PictureCalloc, PictureRealloc, PictureFree);
}
