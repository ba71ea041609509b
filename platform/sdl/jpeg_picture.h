// Internal to the SDL backend: JPEG decoded by libjpeg-turbo itself into ARGB8888.
#pragma once
#include <SDL.h>

#include <string>

#include "platform/common/jpeg_scan_limits.h"

// Decodes the JPEG read from file (at its start) into a new ARGB8888 surface: grey, YCbCr, RGB,
// CMYK and YCCK (inverted as Adobe writes them when the Adobe marker is there), baseline,
// extended, progressive or arithmetic-coded. nullptr with libjpeg's reason in *failure when the
// file does not decode, has other components, is larger than MaxPicturePixels, or has more scans
// or block visits than jpeg_scan_limits.h allows. Corrupt data is decoded as libjpeg decodes it,
// with its warnings ignored.
SDL_Surface* DecodeJpeg(SDL_RWops* file, std::string* failure);
