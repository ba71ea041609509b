// Drawing graphs: stretched onto a rectangle, or mapped onto four corner points.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/graphics.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/graphics_internal.h"

namespace {
// Screen coordinates beyond this are kept away from SDL, whose software rasteriser works in
// fixed-point ints: a stretched draw is clipped first, a corner draw is skipped.
constexpr int SafeCoordinate = 1 << 15;
constexpr int MaxDivisions = 16;

// Vertices and indices of the quad being drawn; rebuilt by every DrawMappedQuad call.
SDL_Vertex QuadVertices[(MaxDivisions + 1) * (MaxDivisions + 1)];
int QuadIndices[MaxDivisions * MaxDivisions * 6];

// How one draw blends. Layered: darken the destination by alpha with a black shape, then add
// the image times alpha; that gives alpha blending that ignores the image's own alpha.
struct BlendChoice {
  SDL_BlendMode mode;
  Uint8 alpha;
  bool layered;
};

SDL_BlendMode AddBlend() {
  return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE,
                                    SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ZERO,
                                    SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
}

// transparent 0 draws the image opaque. Under alpha blending that needs a custom blend mode;
// a renderer without them (software) uses the image's alpha as well.
BlendChoice ChooseBlend(const GraphPicture& picture, int transparent) {
  Uint8 alpha = static_cast<Uint8>(DrawAlpha());
  bool imageAlpha = !picture.opaque;
  if (alpha == 255)
    return {transparent && imageAlpha ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE, 255, false};
  if (!transparent && imageAlpha && CustomBlendAvailable()) return {AddBlend(), alpha, true};
  return {SDL_BLENDMODE_BLEND, alpha, false};
}

bool InSafeRange(int v) { return v >= -SafeCoordinate && v <= SafeCoordinate; }

// Draws the source rectangle's part (u, v in texels per corner: top-left, top-right,
// bottom-right, bottom-left) onto the four points, as a grid of divisions x divisions cells
// interpolated bilinearly, so straight lines of the image stay straight on a trapezoid.
void DrawMappedQuad(const GraphPicture& picture, const BlendChoice& blend, const double* xs,
                    const double* ys, const double* us, const double* vs, int divisions) {
  SDL_Renderer* renderer = MainRenderer();
  int n = divisions;
  int stride = n + 1;
  Uint8 alpha = blend.alpha;
  SDL_Color tint = blend.layered ? SDL_Color{alpha, alpha, alpha, 255}
                                 : SDL_Color{255, 255, 255, alpha};
  double textureW = picture.textureWidth;
  double textureH = picture.textureHeight;
  for (int j = 0; j <= n; ++j) {
    double t = static_cast<double>(j) / n;
    for (int i = 0; i <= n; ++i) {
      double s = static_cast<double>(i) / n;
      double w0 = (1 - s) * (1 - t), w1 = s * (1 - t), w2 = s * t, w3 = (1 - s) * t;
      SDL_Vertex& vertex = QuadVertices[j * stride + i];
      vertex.position.x = static_cast<float>(w0 * xs[0] + w1 * xs[1] + w2 * xs[2] + w3 * xs[3]);
      vertex.position.y = static_cast<float>(w0 * ys[0] + w1 * ys[1] + w2 * ys[2] + w3 * ys[3]);
      vertex.tex_coord.x =
          static_cast<float>((w0 * us[0] + w1 * us[1] + w2 * us[2] + w3 * us[3]) / textureW);
      vertex.tex_coord.y =
          static_cast<float>((w0 * vs[0] + w1 * vs[1] + w2 * vs[2] + w3 * vs[3]) / textureH);
      vertex.color = tint;
    }
  }
  int count = 0;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      int a = j * stride + i;
      int b = a + 1;
      int c = a + stride + 1;
      int d = a + stride;
      int cell[6] = {a, b, c, a, c, d};
      for (int k = 0; k < 6; ++k) QuadIndices[count++] = cell[k];
    }
  }
  int vertexCount = stride * stride;
  if (blend.layered) {
    for (int k = 0; k < vertexCount; ++k) QuadVertices[k].color = SDL_Color{0, 0, 0, alpha};
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(renderer, nullptr, QuadVertices, vertexCount, QuadIndices, count);
    for (int k = 0; k < vertexCount; ++k) QuadVertices[k].color = tint;
  }
  SDL_SetTextureBlendMode(picture.texture, blend.mode);
  SDL_SetTextureAlphaMod(picture.texture, 255);
  SDL_RenderGeometry(renderer, picture.texture, QuadVertices, vertexCount, QuadIndices, count);
}

// Stretched draw with a corner far outside the screen: the visible part, mapped by geometry.
void DrawClippedStretched(const GraphPicture& picture, const BlendChoice& blend, int x1, int y1,
                          int x2, int y2) {
  double left = std::max<double>(std::min(x1, x2), -1.0);
  double right = std::min<double>(std::max(x1, x2), TargetWidth() + 1.0);
  double top = std::max<double>(std::min(y1, y2), -1.0);
  double bottom = std::min<double>(std::max(y1, y2), TargetHeight() + 1.0);
  if (left >= right || top >= bottom) return;
  const SDL_Rect& src = picture.source;
  // x1 takes the source's left edge and x2 its right, whichever lies further left.
  auto u = [&](double x) { return src.x + (x - x1) / (static_cast<double>(x2) - x1) * src.w; };
  auto v = [&](double y) { return src.y + (y - y1) / (static_cast<double>(y2) - y1) * src.h; };
  double xs[4] = {left, right, right, left};
  double ys[4] = {top, top, bottom, bottom};
  double us[4] = {u(left), u(right), u(right), u(left)};
  double vs[4] = {v(top), v(top), v(bottom), v(bottom)};
  DrawMappedQuad(picture, blend, xs, ys, us, vs, 1);
}
}  // namespace

// x2 left of x1 (or y2 above y1) mirrors the image.
void DrawGraphStretched(int x1, int y1, int x2, int y2, int graph, int transparent) {
  SDL_Renderer* renderer = MainRenderer();
  if (!renderer || x1 == x2 || y1 == y2) return;
  if (DrawAlpha() == 0) return;
  GraphPicture picture;
  if (!FindGraphPicture(graph, &picture)) return;
  BlendChoice blend = ChooseBlend(picture, transparent);
  ApplyScaleMode(picture.texture, picture.scaleMode);
  if (!InSafeRange(x1) || !InSafeRange(y1) || !InSafeRange(x2) || !InSafeRange(y2)) {
    DrawClippedStretched(picture, blend, x1, y1, x2, y2);
    return;
  }
  SDL_Rect target{std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1)};
  int flip = (x2 < x1 ? SDL_FLIP_HORIZONTAL : 0) | (y2 < y1 ? SDL_FLIP_VERTICAL : 0);
  if (blend.layered) {
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, blend.alpha);
    SDL_RenderFillRect(renderer, &target);
    SDL_SetTextureColorMod(picture.texture, blend.alpha, blend.alpha, blend.alpha);
    SDL_SetTextureAlphaMod(picture.texture, 255);
  } else {
    SDL_SetTextureAlphaMod(picture.texture, blend.alpha);
  }
  SDL_SetTextureBlendMode(picture.texture, blend.mode);
  if (flip)
    SDL_RenderCopyEx(renderer, picture.texture, &picture.source, &target, 0.0, nullptr,
                     static_cast<SDL_RendererFlip>(flip));
  else
    SDL_RenderCopy(renderer, picture.texture, &picture.source, &target);
  if (blend.layered) SDL_SetTextureColorMod(picture.texture, 255, 255, 255);
}

// A corner farther than SafeCoordinate pixels from the origin draws nothing.
void DrawGraphCorners(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int graph,
                      int transparent) {
  if (!MainRenderer() || DrawAlpha() == 0) return;
  const int coords[8] = {x1, y1, x2, y2, x3, y3, x4, y4};
  for (int c : coords)
    if (!InSafeRange(c)) return;
  GraphPicture picture;
  if (!FindGraphPicture(graph, &picture)) return;
  BlendChoice blend = ChooseBlend(picture, transparent);
  ApplyScaleMode(picture.texture, picture.scaleMode);
  // How far the quad is from a parallelogram; the piecewise-affine grid strays from the
  // bilinear map by about |d| / (4 n^2) pixels, so n = sqrt(|d| / 2) keeps it under half a pixel.
  double dx = static_cast<double>(x1) - x2 + x3 - x4;
  double dy = static_cast<double>(y1) - y2 + y3 - y4;
  double d = std::sqrt(dx * dx + dy * dy);
  int divisions = std::clamp(static_cast<int>(std::ceil(std::sqrt(d / 2))), 1, MaxDivisions);
  const SDL_Rect& src = picture.source;
  double xs[4] = {static_cast<double>(x1), static_cast<double>(x2), static_cast<double>(x3),
                  static_cast<double>(x4)};
  double ys[4] = {static_cast<double>(y1), static_cast<double>(y2), static_cast<double>(y3),
                  static_cast<double>(y4)};
  double us[4] = {static_cast<double>(src.x), static_cast<double>(src.x + src.w),
                  static_cast<double>(src.x + src.w), static_cast<double>(src.x)};
  double vs[4] = {static_cast<double>(src.y), static_cast<double>(src.y),
                  static_cast<double>(src.y + src.h), static_cast<double>(src.y + src.h)};
  DrawMappedQuad(picture, blend, xs, ys, us, vs, divisions);
}
