// Drawing graphs: stretched onto a rectangle, or mapped onto four corner points.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/graphics.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/graphics_internal.h"

namespace {
// Corner draws with a point beyond this are skipped: SDL's software geometry works in fixed point.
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

// One axis of a stretched draw: the source texels [first, end) and the screen span from..to
// they land on (to < from when mirrored).
struct AxisSpan {
  int first, end;
  double from, to;
};

// Cuts one axis down to the texels that reach the screen [0, size): a copy then never hangs far
// off the target (the software renderer scales such a copy through a temporary surface of the
// whole destination). Cutting at texel edges keeps every texel where it belongs; only a texel
// larger than the screen itself is shortened off screen. false when nothing is visible.
bool ClipAxis(int a1, int a2, int sourceStart, int sourceLength, int size, AxisSpan* span) {
  double low = std::min(a1, a2);
  double high = std::max(a1, a2);
  double visibleLow = std::max(low, 0.0);
  double visibleHigh = std::min(high, static_cast<double>(size));
  if (visibleLow >= visibleHigh) return false;
  if (low >= 0 && high <= size) {
    *span = AxisSpan{sourceStart, sourceStart + sourceLength, static_cast<double>(a1),
                     static_cast<double>(a2)};
    return true;
  }
  double perTexel = (static_cast<double>(a2) - a1) / sourceLength;  // signed
  double t0 = (visibleLow - a1) / perTexel;
  double t1 = (visibleHigh - a1) / perTexel;
  int first = static_cast<int>(std::clamp(std::floor(std::min(t0, t1)), 0.0, sourceLength - 1.0));
  int end = static_cast<int>(std::clamp(std::ceil(std::max(t0, t1)), first + 1.0,
                                        static_cast<double>(sourceLength)));
  auto hold = [size](double v) { return std::clamp(v, -1.0 * size, 2.0 * size); };
  *span = AxisSpan{sourceStart + first, sourceStart + end, hold(a1 + first * perTexel),
                   hold(a1 + end * perTexel)};
  return true;
}

// Copies part of the picture onto dst (turned by angle degrees clockwise, mirrored by flip);
// covered is the screen area it fills, which a layered blend darkens first.
void CopyPicture(const GraphPicture& picture, const BlendChoice& blend, const SDL_Rect& source,
                 const SDL_FRect& dst, int flip, double angle, const SDL_FRect& covered) {
  SDL_Renderer* renderer = MainRenderer();
  Uint8 tint = 255;
  if (blend.layered) {
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, blend.alpha);
    SDL_RenderFillRectF(renderer, &covered);
    tint = blend.alpha;
  }
  SDL_SetTextureColorMod(picture.texture, tint, tint, tint);
  SDL_SetTextureAlphaMod(picture.texture, blend.layered ? 255 : blend.alpha);
  SDL_SetTextureBlendMode(picture.texture, blend.mode);
  if (flip || angle != 0.0)
    SDL_RenderCopyExF(renderer, picture.texture, &source, &dst, angle, nullptr,
                      static_cast<SDL_RendererFlip>(flip));
  else
    SDL_RenderCopyF(renderer, picture.texture, &source, &dst);
}

// The picture onto the rectangle from (x1, y1) to (x2, y2); x2 left of x1 (or y2 above y1)
// mirrors it.
void CopyStretched(const GraphPicture& picture, const BlendChoice& blend, int x1, int y1, int x2,
                   int y2) {
  const SDL_Rect& src = picture.source;
  AxisSpan across;
  AxisSpan down;
  if (!ClipAxis(x1, x2, src.x, src.w, TargetWidth(), &across) ||
      !ClipAxis(y1, y2, src.y, src.h, TargetHeight(), &down))
    return;
  SDL_Rect source{across.first, down.first, across.end - across.first, down.end - down.first};
  SDL_FRect dst{static_cast<float>(std::min(across.from, across.to)),
                static_cast<float>(std::min(down.from, down.to)),
                static_cast<float>(std::abs(across.to - across.from)),
                static_cast<float>(std::abs(down.to - down.from))};
  int flip = (across.to < across.from ? SDL_FLIP_HORIZONTAL : 0) |
             (down.to < down.from ? SDL_FLIP_VERTICAL : 0);
  CopyPicture(picture, blend, source, dst, flip, 0.0, dst);
}

// An upright rectangle whose image is turned a quarter: the image's top edge runs from
// (x1, y1) down or up to (x1, y2), its left edge across to (x4, y1).
void CopyQuarterTurned(const GraphPicture& picture, const BlendChoice& blend, int x1, int y1,
                       int y2, int x4) {
  float width = static_cast<float>(std::abs(y2 - y1));   // the image's width, on screen upright
  float height = static_cast<float>(std::abs(x4 - x1));
  float centreX = (static_cast<float>(x1) + x4) / 2;
  float centreY = (static_cast<float>(y1) + y2) / 2;
  SDL_FRect dst{centreX - width / 2, centreY - height / 2, width, height};
  SDL_FRect covered{centreX - height / 2, centreY - width / 2, height, width};
  int flip = (y2 < y1 ? SDL_FLIP_HORIZONTAL : 0) | (x4 > x1 ? SDL_FLIP_VERTICAL : 0);
  CopyPicture(picture, blend, picture.source, dst, flip, 90.0, covered);
}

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
      int cell[6] = {a, a + 1, a + stride + 1, a, a + stride + 1, a + stride};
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
  SDL_SetTextureColorMod(picture.texture, 255, 255, 255);
  SDL_RenderGeometry(renderer, picture.texture, QuadVertices, vertexCount, QuadIndices, count);
}

bool PrepareDraw(int graph, int transparent, GraphPicture* picture, BlendChoice* blend) {
  if (!MainRenderer() || DrawAlpha() == 0) return false;
  if (!FindGraphPicture(graph, picture)) return false;
  *blend = ChooseBlend(*picture, transparent);
  ApplyScaleMode(picture->texture, picture->scaleMode);
  return true;
}
}  // namespace

// x2 left of x1 (or y2 above y1) mirrors the image; any int coordinates are safe.
void DrawGraphStretched(int x1, int y1, int x2, int y2, int graph, int transparent) {
  GraphPicture picture;
  BlendChoice blend;
  if (x1 == x2 || y1 == y2 || !PrepareDraw(graph, transparent, &picture, &blend)) return;
  CopyStretched(picture, blend, x1, y1, x2, y2);
}

// A corner farther than SafeCoordinate pixels from the origin draws nothing.
void DrawGraphCorners(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int graph,
                      int transparent) {
  const int coords[8] = {x1, y1, x2, y2, x3, y3, x4, y4};
  for (int c : coords)
    if (c < -SafeCoordinate || c > SafeCoordinate) return;
  GraphPicture picture;
  BlendChoice blend;
  if (!PrepareDraw(graph, transparent, &picture, &blend)) return;
  // Upright rectangles, mirrored or turned, are copies: faster, and SDL's software renderer
  // would turn their geometry into plain copies, losing the mirroring.
  if (y1 == y2 && y3 == y4 && x1 == x4 && x2 == x3) {
    if (x1 != x2 && y1 != y4) CopyStretched(picture, blend, x1, y1, x3, y3);
    return;
  }
  if (x1 == x2 && x3 == x4 && y1 == y4 && y2 == y3) {
    if (y1 != y2 && x1 != x4) CopyQuarterTurned(picture, blend, x1, y1, y2, x4);
    return;
  }
  // How far the quad is from a parallelogram; the piecewise-affine grid strays from the
  // bilinear map by about |d| / (4 n^2) pixels, so n = sqrt(|d| / 2) keeps it under half a pixel.
  double dx = static_cast<double>(x1) - x2 + x3 - x4;
  double dy = static_cast<double>(y1) - y2 + y3 - y4;
  double d = std::sqrt(dx * dx + dy * dy);
  int divisions = std::clamp(static_cast<int>(std::ceil(std::sqrt(d / 2))), 1, MaxDivisions);
  const SDL_Rect& src = picture.source;
  double left = src.x, right = src.x + src.w, top = src.y, bottom = src.y + src.h;
  double xs[4] = {1.0 * x1, 1.0 * x2, 1.0 * x3, 1.0 * x4};
  double ys[4] = {1.0 * y1, 1.0 * y2, 1.0 * y3, 1.0 * y4};
  double us[4] = {left, right, right, left};
  double vs[4] = {top, top, bottom, bottom};
  DrawMappedQuad(picture, blend, xs, ys, us, vs, divisions);
}
