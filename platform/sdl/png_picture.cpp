// PNG through libpng's own transforms: palette and low bit depths expanded, tRNS turned into
// alpha, grey widened to RGB, 16-bit samples rounded to 8, a filler alpha of 255 where there is
// none, so that every form arrives as 8-bit BGRA, which is ARGB8888 in memory.
//
// libpng reports errors by longjmp: DecodePngRows, between setjmp and the last libpng call, holds
// no object with a destructor, and what it shares with the callbacks lives in PngRead.
#include "platform/sdl/png_picture.h"

#include <png.h>

#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/picture_size.h"

namespace {

// What libpng inflates at most for one compressed ancillary chunk, and how many ancillary chunks
// it keeps: libpng's defaults, written here because the header reader counts on them.
constexpr png_alloc_size_t MaxPngChunkBytes = 8000000;
constexpr png_uint_32 MaxPngCachedChunks = 1000;

struct PngRead {
  SDL_RWops* file = nullptr;
  std::jmp_buf jump;
  char message[200] = {};
  SDL_Surface* surface = nullptr;  // owned until handed out
  png_bytep* rows = nullptr;       // std::malloc'ed
};

[[noreturn]] void Fail(png_structp png, png_const_charp message) {
  auto* read = static_cast<PngRead*>(png_get_error_ptr(png));
  std::snprintf(read->message, sizeof read->message, "%s", message ? message : "libpng error");
  std::longjmp(read->jump, 1);
}

// Warnings (an ancillary chunk's bad checksum, a colour profile libpng does not like) leave the
// picture as libpng decodes it, as before.
void Warn(png_structp, png_const_charp) {}

void ReadBytes(png_structp png, png_bytep out, png_size_t count) {
  auto* read = static_cast<PngRead*>(png_get_io_ptr(png));
  if (SDL_RWread(read->file, out, 1, count) != count) png_error(png, "file cut short");
}

// Everything from the signature to the last row; false with read->message set on failure.
bool DecodePngRows(png_structp png, png_infop info, PngRead* read) {
  if (setjmp(read->jump)) return false;
  png_set_read_fn(png, read, ReadBytes);
  png_set_chunk_malloc_max(png, MaxPngChunkBytes);
  png_set_chunk_cache_max(png, MaxPngCachedChunks);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (!PictureSizeRefusal(width, height, INT_MAX, INT_MAX).empty())
    png_error(png, "picture larger than the largest allowed");
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
#else
  png_set_swap_alpha(png);
  png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
#endif
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4)
    png_error(png, "unexpected row layout after transforms");
  read->surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(width),
                                                 static_cast<int>(height), 32,
                                                 SDL_PIXELFORMAT_ARGB8888);
  read->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
  if (!read->surface || !read->rows) png_error(png, "out of memory");
  for (png_uint_32 y = 0; y < height; ++y)
    read->rows[y] = static_cast<png_bytep>(read->surface->pixels) +
                    static_cast<size_t>(y) * read->surface->pitch;
  // Rows only: whatever follows the image data is never read.
  png_read_image(png, read->rows);
  return true;
}

}  // namespace

SDL_Surface* DecodePng(SDL_RWops* file, std::string* failure) {
  PngRead read;
  read.file = file;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, Fail, Warn);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const bool created = info != nullptr;
  const bool decoded = created && DecodePngRows(png, info, &read);
  png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
  std::free(read.rows);
  if (decoded) return read.surface;
  SDL_FreeSurface(read.surface);
  *failure = created ? read.message : "out of memory";
  return nullptr;
}
