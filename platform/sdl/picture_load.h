// Internal to the SDL backend: decoding image files into surfaces, on the caller's thread or
// ahead of time on the prefetch workers.
#pragma once
#include <SDL.h>

#include <string>

// A decoded picture; the receiver owns the surface (free it with SDL_FreeSurface).
struct DecodedPicture {
  // 32-bit pixels in ARGB8888 order (the surface's own format may say otherwise: see
  // DecodePictureFile); nullptr when the file was not loaded.
  SDL_Surface* surface = nullptr;
  int opaque = 0;                  // every pixel has alpha 255
  std::string refusal;             // why a picture was refused for its size; empty otherwise
};

// Decodes an image file into ARGB8888 pixels: converted into a new surface, or, for the ABGR8888
// that PNG files with alpha decode to, reordered in place in the decoded one. A picture whose
// header declares a size that PictureSizeRefusal refuses is not decoded (formats without a header
// reader are checked once decoded). Safe on any thread.
DecodedPicture DecodePictureFile(const std::string& path, int maxWidth, int maxHeight);
// What a load gets: the picture, and for a prefetched file the cell in which the graph table keeps
// the texture it made of that file in this batch (-1 until then; nullptr when not prefetched).
// The batch holds one user of that texture and drops it through ReleaseTextureHold.
struct PictureClaim {
  DecodedPicture picture;
  int* batchTexture = nullptr;
};
// The picture of path: the prefetched one while a prefetch listing of path is left (waiting for
// its worker, or decoding it here when no worker has started it), else decoded here. Drawing
// thread only.
PictureClaim LoadPicture(const std::string& path);
// Graph table: drops the prefetch batch's user of a shared texture.
void ReleaseTextureHold(int textureSlot);
