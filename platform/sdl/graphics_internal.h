// Internal to the SDL backend's graphics files: the graph table, the draw state and the buffers.
#pragma once
#include <SDL.h>

// What a draw needs of a live graph: the texture, the part of it that is the graph, and how the
// texture is set up. Valid until the next graph call.
struct GraphPicture {
  SDL_Texture* texture;
  SDL_Rect source;
  int textureWidth;
  int textureHeight;
  int opaque;                 // every pixel has alpha 255 (or the format has no alpha)
  SDL_ScaleMode* scaleMode;   // the filter last set on the texture, kept by its owner
};

// Resolves a live graph for drawing; a movie graph uploads its due frame first.
// false for -1, a released handle, or a movie with no frame yet.
bool FindGraphPicture(int graph, GraphPicture* picture);
// Releases every graph, texture and movie; every handle given out becomes invalid.
void ReleaseAllGraphs();
// Textures held by live image graphs (one per loaded image, shared by its cells; during a prefetch
// batch, one per prefetched file, shared by every graph loaded from it in the batch).
int LiveTextureCount();

// The draw state set by SetDrawBlendMode and SetBilinearDrawing.
// Blend alpha 0..255 for everything drawn now; 255 while blending is off.
int DrawAlpha();
// Filter wanted for scaled textures now.
SDL_ScaleMode DrawScaleMode();
// Sets the texture's filter to DrawScaleMode() when *current differs; flushes queued draws first,
// since some renderers apply a filter change to draws already queued.
void ApplyScaleMode(SDL_Texture* texture, SDL_ScaleMode* current);
// Size of the back and front buffers (the configured screen size); 0 before StartGraphics.
int TargetWidth();
int TargetHeight();
// Non-zero when the renderer takes custom blend modes (not the software renderer).
int CustomBlendAvailable();
// The largest texture the renderer takes (DefaultMaxTextureSide where it reports none).
void LargestTextureSize(int* width, int* height);
