// Internal to the SDL backend: PNG decoded by libpng itself into ARGB8888.
#pragma once
#include <SDL.h>

#include <string>

// Decodes the PNG read from file (at its start) into a new ARGB8888 surface: every colour type and
// bit depth, tRNS as alpha, 16-bit samples rounded to 8 bits, interlaced or not. Reading stops at
// the end of the image data, so what follows it (IEND, later chunks) may be missing or cut.
// nullptr with libpng's reason in *failure when the file does not decode, or when its size is
// above MaxPicturePixels.
SDL_Surface* DecodePng(SDL_RWops* file, std::string* failure);
