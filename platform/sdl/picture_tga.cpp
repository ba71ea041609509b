// TGA pictures: our own decoder, reading the open file at the offsets it asks for.
#include "platform/sdl/picture_tga.h"

#include <climits>

#include "platform/common/tga_picture.h"
#include "platform/picture_size.h"

SDL_Surface* DecodeTga(SDL_RWops* file, std::string* failure) {
  // The reader seeks before every read, so ReadTgaLayout and DecodeTgaImage may ask for any offset
  // in any order; a failed seek or a short read makes it return false.
  const TgaReader read = [file](std::int64_t offset, unsigned char* out, std::int64_t count) {
    return SDL_RWseek(file, offset, RW_SEEK_SET) == offset &&
           static_cast<std::int64_t>(SDL_RWread(file, out, 1, static_cast<size_t>(count))) == count;
  };
  const TgaLayout layout = ReadTgaLayout(read, SDL_RWsize(file));
  if (!layout.sized) {
    *failure = "TGA header cut short";
    return nullptr;
  }
  if (!layout.refusal.empty()) {
    *failure = "the file " + layout.refusal;
    return nullptr;
  }
  // The size is checked against the header just read from this same open file, with INT_MAX for
  // both sides, before the surface below is allocated.
  const std::string tooLarge = PictureSizeRefusal(layout.width, layout.height, INT_MAX, INT_MAX);
  if (!tooLarge.empty()) {
    *failure = "the file " + tooLarge;
    return nullptr;
  }
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(layout.width),
                                     static_cast<int>(layout.height), 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) {
    *failure = SDL_GetError();
    return nullptr;
  }
  // pitch / 4 is the row stride in 32-bit pixels, since SDL may pad a row past width pixels; on
  // failure DecodeTgaImage writes its own reason.
  if (!DecodeTgaImage(layout, read, static_cast<std::uint32_t*>(surface->pixels),
                      surface->pitch / 4, failure)) {
    SDL_FreeSurface(surface);
    return nullptr;
  }
  return surface;
}
