// Internal to the SDL backend: BMP through SDL, its run-length data cut to what the picture uses.
#pragma once
#include <SDL.h>

// The BMP open as file (at its start) as SDL decodes it; for RLE4 and RLE8 SDL reads no further
// than the most run-length bytes a picture of its size can take. nullptr with SDL's error set.
SDL_Surface* DecodeBmp(SDL_RWops* file);
