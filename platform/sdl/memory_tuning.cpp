// Heap settings for pictures. A full-screen picture is 8 MB decoded, and a software texture as
// much again; start-up and the select screen make dozens of them in a burst, on the decoding
// workers and the drawing thread. By default each would be a fresh mapping: thousands of page
// faults and zeroed pages apiece, on whichever thread touches it first. Here they come from one
// heap that keeps freed blocks for the next picture, and SDL's large blocks (surfaces, software
// textures) are advised for huge pages, so the kernel maps them 2 MB at a time.
#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/sdl/backend.h"

namespace {

constexpr std::size_t HugePageSize = std::size_t{2} << 20;
// Blocks below this come from the heap; glibc's largest allowed value.
constexpr int HeapBlockLimit = 32 << 20;
// Free memory at the top of the heap is returned to the system only above this.
constexpr int KeptFreeBytes = 256 << 20;

// Blocks of 2 MB and more start on a 2 MB boundary and fill whole 2 MB pages, advised as huge
// pages; smaller ones are the C library's plain blocks. Any of them is freed with free().
void* AllocateBlock(std::size_t size) {
  if (size < HugePageSize) return std::malloc(size);
  const std::size_t rounded = (size + HugePageSize - 1) & ~(HugePageSize - 1);
  if (rounded < size) return nullptr;  // size near the top of the address space
  void* block = std::aligned_alloc(HugePageSize, rounded);
  if (block) madvise(block, rounded, MADV_HUGEPAGE);
  return block;
}

// SDL's allocator: the C library's, so blocks from before and after the switch mix freely.
void* PictureMalloc(std::size_t size) { return AllocateBlock(size); }
void* PictureCalloc(std::size_t count, std::size_t size) { return std::calloc(count, size); }
void* PictureRealloc(void* old, std::size_t size) {
  if (size < HugePageSize) return std::realloc(old, size);
  void* block = AllocateBlock(size);
  if (block && old) {
    std::memcpy(block, old, std::min(size, malloc_usable_size(old)));
    std::free(old);
  }
  return block;
}
void PictureFree(void* block) { std::free(block); }

}  // namespace

void TuneMemoryForPictures() {
  static bool tuned = false;
  if (tuned) return;
  tuned = true;
  // One heap for all threads: a picture freed on the drawing thread serves the next decode.
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_THRESHOLD, HeapBlockLimit);
  mallopt(M_TRIM_THRESHOLD, KeptFreeBytes);
  SDL_SetMemoryFunctions(PictureMalloc, PictureCalloc, PictureRealloc, PictureFree);
}
