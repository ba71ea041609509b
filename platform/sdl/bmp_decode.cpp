// BMP through SDL_image. SDL reads run-length data until the file ends, whatever the picture's
// size, so it is given a view of the file that ends, with the end of the picture, where the data
// stops being of use: past the longest data a picture of that size needs.
#include "platform/sdl/bmp_decode.h"

#include <SDL_image.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/common/bounded_math.h"

namespace {

constexpr std::int64_t MaxBmpBytes = std::int64_t{1} << 62;

// The first `end` bytes of another stream, read from its position 0, then the end of a
// run-length picture (0, 1), so that SDL stops there. The stream is seeked only when the slice is.
constexpr Uint8 RleEnd[2] = {0, 1};

struct Slice {
  SDL_RWops* file;
  Sint64 end;
  Sint64 at;  // the slice's position; the stream's too while at < end
};

Slice* SliceOf(SDL_RWops* slice) { return static_cast<Slice*>(slice->hidden.unknown.data1); }

Sint64 SliceSize(SDL_RWops* slice) { return SliceOf(slice)->end + 2; }

Sint64 SliceSeek(SDL_RWops* slice, Sint64 offset, int whence) {
  Slice* s = SliceOf(slice);
  const Sint64 base = whence == RW_SEEK_CUR ? s->at : whence == RW_SEEK_END ? s->end + 2 : 0;
  const Sint64 to = base + offset;
  if (to < 0) return SDL_SetError("Seek before the start of the file");
  if (SDL_RWseek(s->file, std::min(to, s->end), RW_SEEK_SET) < 0) return -1;
  s->at = to;
  return to;
}

// Reads whole items from the slice: the stream's bytes up to its end, then RleEnd.
size_t SliceRead(SDL_RWops* slice, void* out, size_t size, size_t count) {
  Slice* s = SliceOf(slice);
  if (size == 0) return 0;
  const Sint64 left = s->end + 2 > s->at ? s->end + 2 - s->at : 0;
  const size_t want = std::min(count, static_cast<size_t>(left) / size) * size;
  auto* bytes = static_cast<Uint8*>(out);
  size_t done = 0;
  if (s->at < s->end) {
    const size_t fromFile = std::min(want, static_cast<size_t>(s->end - s->at));
    done = SDL_RWread(s->file, bytes, 1, fromFile);
    s->at += static_cast<Sint64>(done);
    if (done < fromFile) return done / size;
  }
  for (; done < want; ++done, ++s->at) bytes[done] = RleEnd[s->at - s->end];
  return want / size;
}

size_t SliceWrite(SDL_RWops*, const void*, size_t, size_t) { return 0; }

int SliceClose(SDL_RWops* slice) {
  delete SliceOf(slice);
  SDL_FreeRW(slice);
  return 0;
}

std::int64_t LittleAt(const Uint8* p, int n) {
  std::int64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// Bytes of a file read in pieces.
struct ByteReader {
  SDL_RWops* file;
  Uint8 buffer[1 << 16];
  size_t have = 0;
  size_t next = 0;
  bool Get(Uint8* byte) {
    if (next == have) {
      have = SDL_RWread(file, buffer, 1, sizeof buffer);
      next = 0;
      if (have == 0) return false;
    }
    *byte = buffer[next++];
    return true;
  }
};

// Where the run-length data starting at dataAt stops being of use, walked as SDL walks it: at its
// end (0, 1), or at the first whole code past the most bytes a picture of width x height can need
// (two a pixel, two a row, two to end). -1 when the data ends first: SDL then fails as it would on
// the whole file.
Sint64 RleUsedEnd(SDL_RWops* file, std::int64_t dataAt, std::int64_t width, std::int64_t height,
                  bool rle8) {
  const std::int64_t most =
      SaturatingSum(SaturatingProduct(2 * (width + 1), height, MaxBmpBytes), 2, MaxBmpBytes);
  if (SDL_RWseek(file, dataAt, RW_SEEK_SET) < 0) return -1;
  auto reader = std::make_unique<ByteReader>();
  reader->file = file;
  std::int64_t at = 0;  // bytes of run-length data walked
  Uint8 b[2];
  while (at < most) {
    if (!reader->Get(&b[0]) || !reader->Get(&b[1])) return -1;
    at += 2;
    if (b[0] != 0 || b[1] == 0) continue;  // a run, or the end of a line
    if (b[1] == 1) return dataAt + at;
    // A move (two bytes), or b[1] pixels in absolute mode, padded to two bytes.
    std::int64_t bytes = b[1] == 2 ? 2 : rle8 ? b[1] : (b[1] + 1) / 2;
    bytes += bytes & 1;
    for (std::int64_t i = 0; i < bytes; ++i)
      if (!reader->Get(&b[0])) return -1;
    at += bytes;
  }
  return dataAt + at;
}

// For RLE4 and RLE8, the bytes of the file SDL may read before RleEnd: up to where its run-length
// data stops being of use, or the whole file when the data ends first. -1 for any other BMP.
Sint64 RleReadableBytes(SDL_RWops* file) {
  const Sint64 fileBytes = SDL_RWsize(file);
  Uint8 head[34];
  if (fileBytes < 0 || SDL_RWread(file, head, 1, sizeof head) != sizeof head) return -1;
  const std::int64_t dibSize = LittleAt(head + 14, 4);
  const std::int64_t compression = LittleAt(head + 30, 4);
  if (dibSize < 20 || (compression != 1 && compression != 2)) return -1;
  const std::int64_t width = std::llabs(static_cast<std::int32_t>(LittleAt(head + 18, 4)));
  const std::int64_t height = std::llabs(static_cast<std::int32_t>(LittleAt(head + 22, 4)));
  const Sint64 end = RleUsedEnd(file, LittleAt(head + 10, 4), width, height, compression == 1);
  return end >= 0 && end < fileBytes ? end : fileBytes;
}

}  // namespace

SDL_Surface* DecodeBmp(SDL_RWops* file) {
  const Sint64 readable = RleReadableBytes(file);
  if (SDL_RWseek(file, 0, RW_SEEK_SET) != 0) return nullptr;
  if (readable < 0) return IMG_LoadBMP_RW(file);
  SDL_RWops* slice = SDL_AllocRW();
  if (!slice) return nullptr;
  slice->type = SDL_RWOPS_UNKNOWN;
  slice->size = SliceSize;
  slice->seek = SliceSeek;
  slice->read = SliceRead;
  slice->write = SliceWrite;
  slice->close = SliceClose;
  slice->hidden.unknown.data1 = new Slice{file, readable, 0};
  SDL_Surface* surface = IMG_LoadBMP_RW(slice);
  SDL_RWclose(slice);
  return surface;
}
