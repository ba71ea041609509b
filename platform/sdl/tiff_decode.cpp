// TIFF through libtiff, opened over the file mapped into memory (so that libtiff reads strips in
// place and accepts tiles of any byte count). Grey and RGB of 8 or 16 bits are read strip by strip
// or tile by tile here; every other form through libtiff's RGBA reader. Alpha is given out
// straight: associated alpha, and the premultiplied colour the RGBA reader makes, are divided back.
#include "platform/sdl/tiff_decode.h"

#include <sys/mman.h>
#include <tiffio.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The most libtiff may allocate at once: a strip as large as a whole picture of 16-bit RGBA.
constexpr tmsize_t MaxTiffAllocation = tmsize_t{640} << 20;

// The file's bytes as libtiff reads them, and the first error (or the last warning) it reported.
struct TiffSource {
  const unsigned char* data = nullptr;
  toff_t size = 0;
  toff_t at = 0;
  std::string error;
  std::string warning;
};

tmsize_t SourceRead(thandle_t handle, void* out, tmsize_t count) {
  auto* source = static_cast<TiffSource*>(handle);
  if (count < 0) return -1;
  const toff_t left = source->at < source->size ? source->size - source->at : 0;
  const auto n = static_cast<tmsize_t>(std::min<toff_t>(left, static_cast<toff_t>(count)));
  if (n > 0) std::memcpy(out, source->data + source->at, static_cast<size_t>(n));
  source->at += static_cast<toff_t>(n);
  return n;
}

tmsize_t SourceWrite(thandle_t, void*, tmsize_t) { return -1; }

toff_t SourceSeek(thandle_t handle, toff_t offset, int whence) {
  auto* source = static_cast<TiffSource*>(handle);
  const toff_t base = whence == SEEK_CUR ? source->at : whence == SEEK_END ? source->size : 0;
  source->at = base + offset;
  return source->at;
}

int SourceClose(thandle_t) { return 0; }
toff_t SourceSize(thandle_t handle) { return static_cast<TiffSource*>(handle)->size; }

int SourceMap(thandle_t handle, void** base, toff_t* size) {
  auto* source = static_cast<TiffSource*>(handle);
  *base = const_cast<unsigned char*>(source->data);
  *size = source->size;
  return 1;
}

void SourceUnmap(thandle_t, void*, toff_t) {}

std::string Formatted(const char* module, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  return module && *module ? std::string(module) + ": " + text : std::string(text);
}

int OnTiffError(TIFF*, void* user, const char* module, const char* format, va_list args) {
  auto* source = static_cast<TiffSource*>(user);
  if (source->error.empty()) source->error = Formatted(module, format, args);
  return 1;
}

int OnTiffWarning(TIFF*, void* user, const char* module, const char* format, va_list args) {
  static_cast<TiffSource*>(user)->warning = Formatted(module, format, args);
  return 1;
}

// The bytes of the open file: mapped when it is a C file, else read into `copy`. False when they
// cannot be had.
struct FileView {
  const unsigned char* data = nullptr;
  size_t size = 0;
  void* mapped = nullptr;
  std::vector<unsigned char> copy;
  ~FileView() {
    if (mapped) munmap(mapped, size);
  }
};

bool ViewFile(SDL_RWops* file, FileView* view) {
  const Sint64 size = SDL_RWsize(file);
  if (size <= 0) return false;
  view->size = static_cast<size_t>(size);
#ifdef HAVE_STDIO_H
  if (file->type == SDL_RWOPS_STDFILE) {
    void* base =
        mmap(nullptr, view->size, PROT_READ, MAP_PRIVATE, fileno(file->hidden.stdio.fp), 0);
    if (base == MAP_FAILED) return false;
    view->mapped = base;
    view->data = static_cast<const unsigned char*>(base);
    return true;
  }
#endif
  if (SDL_RWseek(file, 0, RW_SEEK_SET) != 0) return false;
  view->copy.resize(view->size);
  if (SDL_RWread(file, view->copy.data(), 1, view->size) != view->size) return false;
  view->data = view->copy.data();
  return true;
}

// 0..255 colour of straight alpha from colour premultiplied by alpha.
Uint32 Unpremultiplied(Uint32 c, Uint32 a) {
  return a == 0 ? 0 : std::min<Uint32>(255, (c * 255 + a / 2) / a);
}

// Divides the colour of every ARGB8888 pixel by its alpha.
void Unpremultiply(SDL_Surface* surface) {
  auto* pixels = static_cast<Uint32*>(surface->pixels);
  const size_t count = static_cast<size_t>(surface->pitch / 4) * static_cast<size_t>(surface->h);
  for (size_t i = 0; i < count; ++i) {
    const Uint32 p = pixels[i];
    const Uint32 a = p >> 24;
    if (a == 255) continue;
    pixels[i] = a << 24 | Unpremultiplied(p >> 16 & 0xFF, a) << 16 |
                Unpremultiplied(p >> 8 & 0xFF, a) << 8 | Unpremultiplied(p & 0xFF, a);
  }
}

// What the strip and tile reader below needs of the directory.
struct TiffForm {
  uint32_t width = 0;
  uint32_t height = 0;
  uint16_t bits = 0;
  uint16_t samples = 0;
  uint16_t colours = 0;  // 1 grey, 3 RGB
  int alpha = -1;        // sample index of alpha, -1 without
  bool associated = false;
  bool whiteIsZero = false;
  bool separate = false;  // one plane per sample
};

// The alpha sample as libtiff's RGBA reader finds it: the first extra sample when it is associated
// or unassociated alpha, or unspecified beside three colours; associated for RGB of four samples
// without ExtraSamples.
void FindAlpha(TIFF* tif, TiffForm* form) {
  uint16_t extras = 0;
  uint16_t* info = nullptr;
  if (!TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extras, &info)) extras = 0;
  if (extras == 0) {
    if (form->colours == 3 && form->samples == 4) {
      form->alpha = 3;
      form->associated = true;
    }
    return;
  }
  if (form->samples <= form->colours) return;
  if (info[0] == EXTRASAMPLE_ASSOCALPHA || info[0] == EXTRASAMPLE_UNASSALPHA ||
      (info[0] == EXTRASAMPLE_UNSPECIFIED && form->samples > 3)) {
    form->alpha = form->colours;
    form->associated = info[0] != EXTRASAMPLE_UNASSALPHA;
  }
}

// Whether the picture is one the reader below draws: grey or RGB of 8 or 16-bit unsigned samples,
// top row first, without YCbCr subsampling or a colour map.
bool ReadsDirectly(TIFF* tif, TiffForm* form) {
  uint16_t photometric = 0, format = 0, orientation = 0, planar = 0;
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) return false;
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &form->bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &form->samples);
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &form->width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &form->height);
  if (photometric == PHOTOMETRIC_RGB)
    form->colours = 3;
  else if (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE)
    form->colours = 1;
  else
    return false;
  if ((form->bits != 8 && form->bits != 16) || form->samples < form->colours ||
      (format != SAMPLEFORMAT_UINT && format != SAMPLEFORMAT_VOID) ||
      orientation != ORIENTATION_TOPLEFT)
    return false;
  form->whiteIsZero = photometric == PHOTOMETRIC_MINISWHITE;
  form->separate = planar == PLANARCONFIG_SEPARATE && form->samples > 1;
  FindAlpha(tif, form);
  return true;
}

// Puts the samples of one decoded strip or tile into the surface: `columns` x `rows` pixels whose
// rows lie `rowBytes` apart in `data`, at (x0, y0); `plane` is the sample of a separate plane, or
// -1 for all samples of each pixel.
void PutSamples(const TiffForm& form, const unsigned char* data, tmsize_t rowBytes, uint32_t x0,
                uint32_t y0, uint32_t columns, uint32_t rows, int plane, SDL_Surface* surface) {
  const int perPixel = plane < 0 ? form.samples : 1;
  const int first = plane < 0 ? 0 : plane;
  for (uint32_t y = 0; y < rows; ++y) {
    const unsigned char* row = data + static_cast<size_t>(y) * static_cast<size_t>(rowBytes);
    auto* out = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) +
                                          static_cast<size_t>(y0 + y) * surface->pitch) +
                x0;
    for (uint32_t x = 0; x < columns; ++x) {
      Uint32 pixel = out[x];
      for (int i = 0; i < perPixel; ++i) {
        const int sample = first + i;
        const size_t at = static_cast<size_t>(x) * perPixel + i;
        Uint32 v;
        if (form.bits == 16) {
          std::uint16_t wide;
          std::memcpy(&wide, row + 2 * at, 2);
          v = (static_cast<Uint32>(wide) + 128) / 257;
        } else {
          v = row[at];
        }
        if (sample == form.alpha) {
          pixel = (pixel & 0x00FFFFFFu) | v << 24;
        } else if (sample < form.colours) {
          if (form.whiteIsZero) v = 255 - v;
          if (form.colours == 1)
            pixel = (pixel & 0xFF000000u) | v << 16 | v << 8 | v;
          else
            pixel = (pixel & ~(0xFFu << (16 - 8 * sample))) | v << (16 - 8 * sample);
        }
      }
      out[x] = pixel;
    }
  }
}

// Reads every strip or tile of every plane into the surface. False on a libtiff read error.
bool ReadStripsAndTiles(TIFF* tif, const TiffForm& form, SDL_Surface* surface) {
  const int planes = form.separate ? form.samples : 1;
  const bool tiled = TIFFIsTiled(tif);
  const tmsize_t pieceBytes = tiled ? TIFFTileSize(tif) : TIFFStripSize(tif);
  const tmsize_t rowBytes = tiled ? TIFFTileRowSize(tif) : TIFFScanlineSize(tif);
  if (pieceBytes <= 0 || rowBytes <= 0) return false;
  std::vector<unsigned char> piece(static_cast<size_t>(pieceBytes));
  uint32_t pieceWidth = form.width;
  uint32_t pieceHeight = 0;
  if (tiled) {
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &pieceWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &pieceHeight);
  } else {
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &pieceHeight);
    pieceHeight = std::min(pieceHeight, form.height);
  }
  if (pieceWidth == 0 || pieceHeight == 0) return false;
  for (int plane = 0; plane < planes; ++plane) {
    for (uint32_t y = 0; y < form.height; y += pieceHeight) {
      for (uint32_t x = 0; x < form.width; x += pieceWidth) {
        const auto p = static_cast<uint16_t>(plane);
        const tmsize_t got = tiled ? TIFFReadEncodedTile(tif, TIFFComputeTile(tif, x, y, 0, p),
                                                         piece.data(), pieceBytes)
                                   : TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, y, p),
                                                          piece.data(), pieceBytes);
        if (got < 0) return false;
        std::fill(piece.begin() + got, piece.end(), 0);  // a strip or tile cut short
        PutSamples(form, piece.data(), rowBytes, x, y, std::min(pieceWidth, form.width - x),
                   std::min(pieceHeight, form.height - y), form.separate ? plane : -1, surface);
      }
    }
  }
  return true;
}

// Every other form through libtiff's RGBA reader, top row first, into the surface; its colour is
// premultiplied when it found alpha.
bool ReadRgba(TIFF* tif, SDL_Surface* surface, std::string* failure) {
  char message[1024] = {};
  TIFFRGBAImage image;
  if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&image, tif, 1, message)) {
    *failure = message;
    return false;
  }
  image.req_orientation = ORIENTATION_TOPLEFT;
  auto* pixels = static_cast<uint32_t*>(surface->pixels);
  const int ok = TIFFRGBAImageGet(&image, pixels, static_cast<uint32_t>(surface->w),
                                  static_cast<uint32_t>(surface->h));
  const bool alpha = image.alpha != 0;
  TIFFRGBAImageEnd(&image);
  if (!ok) return false;
  // libtiff's order (R in the low byte) to ARGB8888.
  const size_t count = static_cast<size_t>(surface->w) * static_cast<size_t>(surface->h);
  for (size_t i = 0; i < count; ++i) {
    const Uint32 p = pixels[i];
    pixels[i] = (p & 0xFF00FF00u) | (p & 0xFFu) << 16 | (p >> 16 & 0xFFu);
  }
  if (alpha) Unpremultiply(surface);
  return true;
}

// Why a form is refused before any pixel is read: samples the viewer cannot draw right.
std::string RefusedForm(TIFF* tif) {
  uint16_t format = SAMPLEFORMAT_UINT;
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
  switch (format) {
    case SAMPLEFORMAT_IEEEFP:
      return "TIFF of floating-point samples, which the viewer does not draw";
    case SAMPLEFORMAT_INT:
      return "TIFF of signed integer samples, which the viewer does not draw";
    case SAMPLEFORMAT_COMPLEXINT:
    case SAMPLEFORMAT_COMPLEXIEEEFP:
      return "TIFF of complex samples, which the viewer does not draw";
    default:
      return "";
  }
}

SDL_Surface* DecodeOpenTiff(TIFF* tif, TiffSource* source, std::string* failure) {
  uint32_t width = 0, height = 0;
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) ||
      !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) || width == 0 || height == 0 ||
      width > INT_MAX || height > INT_MAX) {
    *failure = "TIFF without a size";
    return nullptr;
  }
  *failure = RefusedForm(tif);
  if (!failure->empty()) return nullptr;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(
      0, static_cast<int>(width), static_cast<int>(height), 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) {
    *failure = SDL_GetError();
    return nullptr;
  }
  TiffForm form;
  bool ok;
  if (ReadsDirectly(tif, &form)) {
    std::fill_n(static_cast<Uint32*>(surface->pixels),
                static_cast<size_t>(surface->pitch / 4) * height, 0xFF000000u);
    ok = ReadStripsAndTiles(tif, form, surface);
    if (ok && form.alpha >= 0 && form.associated) Unpremultiply(surface);
  } else {
    ok = ReadRgba(tif, surface, failure);
  }
  if (ok) return surface;
  SDL_FreeSurface(surface);
  if (failure->empty())
    *failure = !source->error.empty()     ? source->error
               : !source->warning.empty() ? source->warning
                                          : "libtiff could not read the pixels";
  return nullptr;
}

}  // namespace

SDL_Surface* DecodeTiff(SDL_RWops* file, std::string* failure) {
  FileView view;
  if (!ViewFile(file, &view)) {
    *failure = "the file could not be read";
    return nullptr;
  }
  TiffSource source;
  source.data = view.data;
  source.size = view.size;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) {
    *failure = "out of memory";
    return nullptr;
  }
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, MaxTiffAllocation);
  TIFFOpenOptionsSetErrorHandlerExtR(options, OnTiffError, &source);
  TIFFOpenOptionsSetWarningHandlerExtR(options, OnTiffWarning, &source);
  TIFF* tif = TIFFClientOpenExt("picture", "r", &source, SourceRead, SourceWrite, SourceSeek,
                                SourceClose, SourceSize, SourceMap, SourceUnmap, options);
  TIFFOpenOptionsFree(options);
  if (!tif) {
    *failure = source.error.empty() ? "libtiff could not open it" : source.error;
    return nullptr;
  }
  SDL_Surface* surface = DecodeOpenTiff(tif, &source, failure);
  TIFFClose(tif);
  return surface;
}
