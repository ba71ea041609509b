// Window, renderer, the back and front buffers, the draw state, clear, boxes and present.
// Everything is drawn into a back buffer of the configured screen size; present scales it into
// the window (letter-boxed when the window's shape differs) and keeps it as the front buffer.
#include <SDL_image.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "platform/graphics.h"
#include "platform/picture_size.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/graphics_internal.h"
#include "platform/system.h"

namespace {
constexpr int MaxScreenSide = 16384;

// Created by StartGraphics, destroyed by StopGraphics.
SDL_Window* Window = nullptr;
SDL_Renderer* Renderer = nullptr;
// Render targets of the configured screen size; PresentScreen swaps them.
SDL_Texture* BackBuffer = nullptr;
SDL_Texture* FrontBuffer = nullptr;
int BufferWidth = 0;
int BufferHeight = 0;
// Set by StartGraphics from a probe of the renderer.
int CustomBlendOk = 0;
// The renderer's largest texture; set by StartGraphics, 0 when it reports none.
int MaxTextureWidth = 0;
int MaxTextureHeight = 0;
// SDL_image's loaders are started by StartGraphics and stopped by StopGraphics.
int ImagesStarted = 0;
// Whether the last present scaled the buffers (they are then filtered); written by PresentScreen.
int PresentScaled = 0;
// Draw state; reset by StartGraphics, written by the setters. The alpha is 255 while blending
// is off.
int DrawTarget = DrawTargetBack;
int BlendAlphaValue = 255;
SDL_ScaleMode ScaleMode = SDL_ScaleModeNearest;

void SelectRenderTarget() {
  SDL_SetRenderTarget(Renderer, DrawTarget == DrawTargetFront ? FrontBuffer : BackBuffer);
}

// The buffer format: the window's own when the renderer takes it (no conversion at present).
Uint32 BufferFormat() {
  Uint32 windowFormat = SDL_GetWindowPixelFormat(Window);
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(Renderer, &info) == 0)
    for (Uint32 i = 0; i < info.num_texture_formats; ++i)
      if (info.texture_formats[i] == windowFormat && !SDL_ISPIXELFORMAT_FOURCC(windowFormat))
        return windowFormat;
  return SDL_PIXELFORMAT_ARGB8888;
}

SDL_Texture* CreateBuffer(Uint32 format) {
  SDL_Texture* buffer =
      SDL_CreateTexture(Renderer, format, SDL_TEXTUREACCESS_TARGET, BufferWidth, BufferHeight);
  if (!buffer) return nullptr;
  SDL_SetTextureBlendMode(buffer, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(buffer, SDL_ScaleModeNearest);
  SDL_SetRenderTarget(Renderer, buffer);
  SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
  SDL_RenderClear(Renderer);
  return buffer;
}

int ProbeCustomBlend() {
  SDL_Texture* probe =
      SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1);
  if (!probe) return 0;
  SDL_BlendMode add = SDL_ComposeCustomBlendMode(
      SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ZERO,
      SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
  int ok = SDL_SetTextureBlendMode(probe, add) == 0 ? 1 : 0;
  SDL_DestroyTexture(probe);
  return ok;
}

int FailStart(const char* what) {
  std::fprintf(stderr, "corvana-lisk: %s: %s\n", what, SDL_GetError());
  StopGraphics();
  return -1;
}
}  // namespace

int StartGraphics(const ScreenSettings& settings) {
  if (Window) return 0;
  if (settings.width < 1 || settings.height < 1 || settings.width > MaxScreenSide ||
      settings.height > MaxScreenSide) {
    std::fprintf(stderr, "corvana-lisk: screen size %d x %d is not usable\n", settings.width,
                 settings.height);
    return -1;
  }
  // The loaders of the formats the viewer reads start here, so that no worker thread starts one.
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG | IMG_INIT_TIF);
  ImagesStarted = 1;
  Uint32 windowFlags = settings.windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP;
  Window = SDL_CreateWindow(settings.caption.c_str(), SDL_WINDOWPOS_CENTERED,
                            SDL_WINDOWPOS_CENTERED, settings.width, settings.height, windowFlags);
  if (!Window) return FailStart("cannot open the window");
  // Present waits for the display where the driver offers it (SDL_RENDER_VSYNC=0 turns it off).
  Renderer = SDL_CreateRenderer(
      Window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | SDL_RENDERER_PRESENTVSYNC);
  if (!Renderer)
    Renderer = SDL_CreateRenderer(Window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  if (!Renderer) return FailStart("cannot create the renderer");
  BufferWidth = settings.width;
  BufferHeight = settings.height;
  Uint32 format = BufferFormat();
  BackBuffer = CreateBuffer(format);
  FrontBuffer = BackBuffer ? CreateBuffer(format) : nullptr;
  if (!FrontBuffer) return FailStart("cannot create the screen buffers");
  CustomBlendOk = ProbeCustomBlend();
  PresentScaled = 0;
  DrawTarget = DrawTargetBack;
  BlendAlphaValue = 255;
  ScaleMode = SDL_ScaleModeNearest;
  SelectRenderTarget();

  char line[256];
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(Renderer, &info) == 0) {
    MaxTextureWidth = info.max_texture_width;
    MaxTextureHeight = info.max_texture_height;
    std::snprintf(line, sizeof line, "Renderer: %s", info.name);
    WriteLog(line);
  }
  // The renderer draws in 8 bits per channel whatever depth was asked for.
  if (settings.colorBits != 32 && settings.colorBits != 24) {
    std::snprintf(line, sizeof line, "Colour depth %d bits is not available; drawing in 32 bits",
                  settings.colorBits);
    WriteLog(line);
  }
  return 0;
}

void StopGraphics() {
  ReleasePrefetchedGraphs();
  ReleaseAllGraphs();
  if (BackBuffer) SDL_DestroyTexture(BackBuffer);
  if (FrontBuffer) SDL_DestroyTexture(FrontBuffer);
  if (Renderer) SDL_DestroyRenderer(Renderer);
  if (Window) SDL_DestroyWindow(Window);
  if (ImagesStarted) IMG_Quit();
  ImagesStarted = 0;
  BackBuffer = FrontBuffer = nullptr;
  Renderer = nullptr;
  Window = nullptr;
  BufferWidth = BufferHeight = 0;
  CustomBlendOk = 0;
  MaxTextureWidth = MaxTextureHeight = 0;
}

SDL_Window* MainWindow() { return Window; }
SDL_Renderer* MainRenderer() { return Renderer; }

int DrawAlpha() { return BlendAlphaValue; }
SDL_ScaleMode DrawScaleMode() { return ScaleMode; }
int TargetWidth() { return BufferWidth; }
int TargetHeight() { return BufferHeight; }
int CustomBlendAvailable() { return CustomBlendOk; }

void LargestTextureSize(int* width, int* height) {
  *width = MaxTextureWidth > 0 ? MaxTextureWidth : DefaultMaxTextureSide;
  *height = MaxTextureHeight > 0 ? MaxTextureHeight : DefaultMaxTextureSide;
}

void ApplyScaleMode(SDL_Texture* texture, SDL_ScaleMode* current) {
  if (*current == ScaleMode) return;
  SDL_RenderFlush(Renderer);
  SDL_SetTextureScaleMode(texture, ScaleMode);
  *current = ScaleMode;
}

// Any target other than DrawTargetFront selects the back buffer.
void SetDrawTarget(int target) {
  DrawTarget = target == DrawTargetFront ? DrawTargetFront : DrawTargetBack;
  if (Renderer) SelectRenderTarget();
}

void SetBilinearDrawing(int on) { ScaleMode = on ? SDL_ScaleModeLinear : SDL_ScaleModeNearest; }

// Any mode other than BlendAlpha turns blending off; alpha is clamped to 0..255.
void SetDrawBlendMode(int mode, int alpha) {
  BlendAlphaValue = mode == BlendAlpha ? std::clamp(alpha, 0, 255) : 255;
}

void ClearDrawScreen() {
  if (!Renderer) return;
  SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
  SDL_RenderClear(Renderer);
}

// Corners in either order; clipped to the buffer, so any int is safe.
void DrawFilledBox(int x1, int y1, int x2, int y2, unsigned color) {
  if (!Renderer || BlendAlphaValue == 0) return;
  int64_t left = std::max<int64_t>(std::min(x1, x2), 0);
  int64_t top = std::max<int64_t>(std::min(y1, y2), 0);
  int64_t right = std::min<int64_t>(std::max(x1, x2), BufferWidth);
  int64_t bottom = std::min<int64_t>(std::max(y1, y2), BufferHeight);
  if (left >= right || top >= bottom) return;
  SDL_Rect box{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
               static_cast<int>(bottom - top)};
  SDL_SetRenderDrawBlendMode(Renderer,
                             BlendAlphaValue < 255 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(Renderer, (color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF,
                         static_cast<Uint8>(BlendAlphaValue));
  SDL_RenderFillRect(Renderer, &box);
}

void PresentScreen() {
  if (!Renderer) return;
  SDL_SetRenderTarget(Renderer, nullptr);
  int outputWidth = BufferWidth;
  int outputHeight = BufferHeight;
  SDL_GetRendererOutputSize(Renderer, &outputWidth, &outputHeight);
  SDL_Rect shown{0, 0, outputWidth, outputHeight};
  if (outputWidth != BufferWidth || outputHeight != BufferHeight) {
    // Fit the whole buffer, keeping its shape; bars around it stay black.
    double scale = std::min(static_cast<double>(outputWidth) / BufferWidth,
                            static_cast<double>(outputHeight) / BufferHeight);
    shown.w = std::max(1, static_cast<int>(BufferWidth * scale));
    shown.h = std::max(1, static_cast<int>(BufferHeight * scale));
    shown.x = (outputWidth - shown.w) / 2;
    shown.y = (outputHeight - shown.h) / 2;
    SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
    SDL_RenderClear(Renderer);
  }
  // Filtered only when scaled: a 1:1 copy by nearest texel is exact and cheaper.
  int scaled = shown.w != BufferWidth || shown.h != BufferHeight;
  if (scaled != PresentScaled) {
    SDL_ScaleMode mode = scaled ? SDL_ScaleModeLinear : SDL_ScaleModeNearest;
    SDL_SetTextureScaleMode(BackBuffer, mode);
    SDL_SetTextureScaleMode(FrontBuffer, mode);
    PresentScaled = scaled;
  }
  SDL_RenderCopy(Renderer, BackBuffer, nullptr, &shown);
  SDL_RenderPresent(Renderer);
  std::swap(BackBuffer, FrontBuffer);
  SelectRenderTarget();
}
