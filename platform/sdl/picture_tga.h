// Internal to the SDL backend: TGA pictures through our own decoder.
#pragma once
#include <SDL.h>

#include <string>

// Decodes the TGA file open as file into a new ARGB8888 surface; nullptr with the reason in
// *failure when its header refuses it (see ReadTgaLayout) or its decode fails. The header is read
// again from the same open file and its size checked against PictureSizeRefusal before anything
// is allocated for the pixels.
SDL_Surface* DecodeTga(SDL_RWops* file, std::string* failure);
