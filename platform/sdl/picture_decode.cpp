// Decoding one image file. The header read and the decode share one open file, and the decoder is
// the one of the format the header names: no decoder of another format, and no later change to
// the file's name, can get past the size check.
#include "platform/sdl/picture_decode.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>

#include "platform/common/dds_picture.h"
#include "platform/sdl/bmp_decode.h"
#include "platform/sdl/jpeg_picture.h"
#include "platform/sdl/picture_tga.h"
#include "platform/sdl/png_picture.h"
#include "platform/sdl/tiff_decode.h"

namespace {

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

// Bytes a pixel takes in the decoder's output and in the ARGB8888 copy made of any output other
// than ABGR8888 or ARGB8888: our PNG, JPEG, TIFF, TGA and DDS decoders give ARGB8888, BMP up to 4
// bytes.
int DecodedBytesPerPixel(PictureFormat format) {
  switch (format) {
    case PictureFormat::Png:
    case PictureFormat::Jpeg:
    case PictureFormat::Tiff:
    case PictureFormat::Dds:
    case PictureFormat::Tga:
      return 4;
    default:
      return 4 + 4;
  }
}

// The most a decode holds at once: the pixels above and the decoder's own buffers (see
// PictureHeader::workBytes). The header's size passed PictureRefusal, so no sum here overflows.
std::int64_t DecodeBytes(const PictureHeader& header) {
  const std::int64_t pixels = header.width * header.height;
  return pixels * DecodedBytesPerPixel(header.format) + header.workBytes;
}

std::string DecodeBytesRefusal(std::int64_t bytes) {
  char reason[120];
  std::snprintf(reason, sizeof reason, "needs %lld MB to decode, more than %lld MB",
                static_cast<long long>(bytes >> 20), static_cast<long long>(MaxDecodeBytes >> 20));
  return reason;
}

// A failed decode as a refusal, for the same log line.
std::string DecodeFailure(const std::string& reason) { return "failed to decode: " + reason; }

// DDS, by our own decoder straight into an ARGB8888 surface. The header is read again from the
// same open file and its pixels checked against MaxPicturePixels again, so that a file rewritten in
// place since cannot make this allocate more.
SDL_Surface* DecodeDds(SDL_RWops* file) {
  unsigned char head[DdsHeaderBytes];
  const Sint64 fileBytes = SDL_RWsize(file);
  const auto got = static_cast<std::int64_t>(SDL_RWread(file, head, 1, sizeof head));
  const DdsLayout layout = ReadDdsLayout(head, got, fileBytes);
  if (!layout.sized || layout.refusal ||
      !PictureSizeRefusal(layout.width, layout.height, INT_MAX, INT_MAX).empty())
    return nullptr;
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(layout.width),
                                     static_cast<int>(layout.height), 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return nullptr;
  const DdsReader read = [file](unsigned char* out, std::int64_t count) {
    return static_cast<std::int64_t>(SDL_RWread(file, out, 1, static_cast<size_t>(count))) == count;
  };
  if (!DecodeDdsImage(layout, read, static_cast<std::uint32_t*>(surface->pixels),
                      surface->pitch / 4)) {
    SDL_FreeSurface(surface);
    return nullptr;
  }
  return surface;
}

// The decoder of one format; none for Unknown. A decoder that fails leaves its reason in *failure
// (SDL's decoders through SDL's error, which is per thread).
SDL_Surface* DecodeAs(PictureFormat format, SDL_RWops* file, std::string* failure) {
  SDL_ClearError();
  SDL_Surface* surface = nullptr;
  switch (format) {
    case PictureFormat::Png:
      surface = DecodePng(file, failure);
      break;
    case PictureFormat::Jpeg:
      surface = DecodeJpeg(file, failure);
      break;
    case PictureFormat::Bmp:
      surface = DecodeBmp(file);
      break;
    case PictureFormat::Tga:
      surface = DecodeTga(file, failure);
      break;
    case PictureFormat::Tiff:
      surface = DecodeTiff(file, failure);
      break;
    case PictureFormat::Dds:
      surface = DecodeDds(file);
      if (!surface) SDL_SetError("broken DDS data");
      break;
    case PictureFormat::Unknown:
      SDL_SetError("unknown format");
      break;
  }
  if (!surface && failure->empty()) {
    const char* reason = SDL_GetError();
    *failure = reason && *reason ? reason : "no reason given";
  }
  return surface;
}

}  // namespace

OpenedPicture OpenPicture(const std::string& path, int maxWidth, int maxHeight) {
  OpenedPicture opened;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return opened;
  struct stat status;
  if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) {
    std::fclose(file);
    return opened;
  }
  const PictureHeader header = ReadPictureHeader(file, path);
  opened.refusal = PictureRefusal(header, maxWidth, maxHeight);
  std::int64_t bytes = 0;
  if (opened.refusal.empty()) {
    bytes = DecodeBytes(header);
    if (bytes > MaxDecodeBytes) opened.refusal = DecodeBytesRefusal(bytes);
  }
  if (!opened.refusal.empty() || std::fseek(file, 0, SEEK_SET) != 0) {
    std::fclose(file);
    return opened;
  }
  opened.file = SDL_RWFromFP(file, SDL_TRUE);
  if (!opened.file) {
    std::fclose(file);
    return opened;
  }
  opened.format = header.format;
  opened.decodeBytes = bytes;
  return opened;
}

void CloseOpenedPicture(OpenedPicture* opened) {
  if (opened->file) SDL_RWclose(opened->file);
  opened->file = nullptr;
}

DecodedPicture DecodeOpenedPicture(OpenedPicture* opened) {
  DecodedPicture picture;
  picture.refusal = opened->refusal;
  if (!opened->file) return picture;
  std::string failure;
  SDL_Surface* loaded = DecodeAs(opened->format, opened->file, &failure);
  CloseOpenedPicture(opened);
  if (!loaded) {
    picture.refusal = DecodeFailure(failure);
    return picture;
  }
  if (loaded->format->format == SDL_PIXELFORMAT_ABGR8888 && !SDL_HasColorKey(loaded) &&
      !SDL_HasSurfaceRLE(loaded)) {
    // Red and blue swapped in place, no second picture.
    SwapRedAndBlue(loaded);
    picture.surface = loaded;
  } else if (loaded->format->format == SDL_PIXELFORMAT_ARGB8888 && !SDL_HasColorKey(loaded) &&
             !SDL_HasSurfaceRLE(loaded)) {
    picture.surface = loaded;  // already what is given out (PNG, JPEG, DDS)
  } else {
    // ARGB8888 turns a colour key or a palette's transparency into alpha.
    picture.surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
  }
  if (picture.surface) picture.opaque = IsOpaque(picture.surface) ? 1 : 0;
  return picture;
}
