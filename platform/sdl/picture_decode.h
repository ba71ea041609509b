// Internal to the SDL backend: decoding one image file into ARGB8888 pixels with the decoder of
// the format its header names, read from the file opened once for both.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>

#include "platform/picture_size.h"

// The most a decode may hold at once: a CMYK progressive JPEG of MaxPicturePixels, 1 GiB, with
// the padding of its blocks. A file needing more is refused.
constexpr std::int64_t MaxDecodeBytes = std::int64_t{1088} << 20;

// A decoded picture; the receiver owns the surface (free it with SDL_FreeSurface).
struct DecodedPicture {
  // 32-bit pixels in ARGB8888 order (the surface's own format may say otherwise: see
  // DecodeOpenedPicture); nullptr when the file was not loaded.
  SDL_Surface* surface = nullptr;
  int opaque = 0;        // every pixel has alpha 255
  // why the picture was refused before decoding (see PictureRefusal), or "failed to decode: " and
  // the decoder's reason when a file that passed the checks did not decode
  std::string refusal;
};

// An image file opened and its header read, not decoded yet.
struct OpenedPicture {
  SDL_RWops* file = nullptr;  // at the file's start; nullptr when missing or refused
  PictureFormat format = PictureFormat::Unknown;
  std::int64_t decodeBytes = 0;  // the most its decode and conversion hold at once; 0 without file
  std::string refusal;           // empty unless refused
};

// Opens path and reads its header. Refused, with no file, when PictureRefusal refuses it for
// maxWidth x maxHeight or its decode would need more than MaxDecodeBytes; no file and no refusal
// when it cannot be opened or is no regular file (a folder, a device).
OpenedPicture OpenPicture(const std::string& path, int maxWidth, int maxHeight);
// Decodes an opened picture with its format's decoder alone, then closes the file: into a new
// ARGB8888 surface, or, for an ABGR8888 one, reordered in place; a decoder's ARGB8888 surface
// (PNG, JPEG, TIFF, DDS) is given out as it is. Nothing without a file (the
// refusal is passed on). Safe on any thread.
DecodedPicture DecodeOpenedPicture(OpenedPicture* opened);
// Drops an opened picture without decoding it.
void CloseOpenedPicture(OpenedPicture* opened);
