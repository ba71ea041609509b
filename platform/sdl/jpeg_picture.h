// Internal to the SDL backend: JPEG decoded by libjpeg-turbo itself into ARGB8888.
#pragma once
#include <SDL.h>

#include <string>

// Scans a JPEG may have, and block visits (the blocks of each scan's components, summed over its
// scans) it may cost: at most MaxJpegVisitsPerBlock times the blocks of its components, though
// MinJpegScanBlocks whatever its size, and never above MaxJpegScanBlocks. A visit costs some 40 ns
// even in a scan that codes nothing. Encoders write at most a few dozen scans, and libjpeg's usual
// ten visit each block 5 or 6 times (15 M visits at 8192 x 8192 without subsampling).
constexpr int MaxJpegScans = 100;
constexpr long long MaxJpegVisitsPerBlock = 16;
constexpr long long MinJpegScanBlocks = 1LL << 20;
constexpr long long MaxJpegScanBlocks = 24LL << 20;

// Decodes the JPEG read from file (at its start) into a new ARGB8888 surface: grey, YCbCr, RGB,
// CMYK and YCCK (inverted as Adobe writes them when the Adobe marker is there), baseline,
// extended, progressive or arithmetic-coded. nullptr with libjpeg's reason in *failure when the
// file does not decode, has other components, is larger than MaxPicturePixels, or has more scans
// or block visits than allowed above. Corrupt data is decoded as libjpeg decodes it, with its
// warnings ignored.
SDL_Surface* DecodeJpeg(SDL_RWops* file, std::string* failure);
