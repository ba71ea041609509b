// Internal to the SDL backend: loading pictures, on the caller's thread or ahead of time on the
// prefetch workers, within a budget of decoding memory.
#pragma once
#include <cstdint>
#include <string>

#include "platform/sdl/picture_decode.h"

// What a load gets: the picture, and for a prefetched file the cell in which the graph table keeps
// the texture it made of that file in this batch (-1 until then; nullptr when not prefetched).
// The batch holds one user of that texture and drops it through ReleaseTextureHold.
struct PictureClaim {
  DecodedPicture picture;
  int* batchTexture = nullptr;
};
// The picture of path: the prefetched one while a prefetch listing of path is left (waiting for
// its worker, or decoding it here when no worker has started it), else decoded here. Drawing
// thread only.
PictureClaim LoadPicture(const std::string& path);
// Graph table: drops the prefetch batch's user of a shared texture.
void ReleaseTextureHold(int textureSlot);

// Bytes that the prefetch workers reserve for decodes underway and hold in decoded pictures not
// yet taken, beyond which they start no more (one picture at a time may exceed it alone).
constexpr std::int64_t DecodeBytesBudget = std::int64_t{128} << 20;
// Tests: the most bytes reserved or held for decoding at once since the last call (the drawing
// thread's own decodes included).
std::int64_t TakePeakDecodeBytes();
// Tests: the number of cores the worker pool is sized for (0: the machine's own).
void SetPrefetchCores(unsigned cores);
