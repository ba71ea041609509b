// Internal to the SDL backend: TIFF decoded by libtiff itself.
#pragma once
#include <SDL.h>

#include <string>

// The TIFF open as file (read from its start, mapped when it is a C file) as a new ARGB8888 surface
// of straight alpha; nullptr with the reason in *failure (libtiff's error, or the form the viewer
// refuses to draw: floating-point, signed or complex samples). Safe on any thread.
SDL_Surface* DecodeTiff(SDL_RWops* file, std::string* failure);
