// Small raster toolkit shared by the asset generators: float RGBA canvases (premultiplied alpha),
// anti-aliased shapes from signed distances, box blur, text through SDL2_ttf with fonts found by
// fontconfig, and PNG output through SDL2_image. Everything is deterministic: no clock, no
// unseeded randomness.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

constexpr float Pi = 3.14159265358979f;

// A colour with straight (not premultiplied) alpha, each channel 0..1.
struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;
};

inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline float SmoothStep(float e0, float e1, float x) {
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}
inline Rgba Mix(Rgba a, Rgba b, float t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}
inline Rgba WithAlpha(Rgba c, float a) { return {c.r, c.g, c.b, a}; }
// Moves a colour toward white by t (0 keeps it).
inline Rgba Lighten(Rgba c, float t) { return Mix(c, {1, 1, 1, c.a}, t); }
// Scales the colour channels by f (alpha kept).
inline Rgba Scale(Rgba c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }
inline Rgba Hex(uint32_t rgb, float a = 1) {
  return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, a};
}

// Deterministic pseudo-random numbers (xorshift32); never seed with 0.
struct Rng {
  uint32_t state;
  explicit Rng(uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
  uint32_t NextInt() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  // Uniform in [0, 1).
  float Next() { return (NextInt() >> 8) * (1.0f / 16777216.0f); }
  float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }
};

// RGBA floats, premultiplied by alpha, row by row.
struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<float> pixels;
  Canvas() = default;
  Canvas(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4, 0.0f) {}
  float* At(int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
  const float* At(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Composites colour c over the pixel with the given coverage (0..1); outside the canvas: nothing.
inline void BlendPixel(Canvas& canvas, int x, int y, Rgba c, float coverage) {
  if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) return;
  float a = Clamp01(c.a * coverage);
  if (a <= 0) return;
  float* p = canvas.At(x, y);
  float keep = 1 - a;
  p[0] = c.r * a + p[0] * keep;
  p[1] = c.g * a + p[1] * keep;
  p[2] = c.b * a + p[2] * keep;
  p[3] = a + p[3] * keep;
}

// Adds colour c (times its alpha and the coverage) to the pixel's colour and alpha, capped at 1:
// for glows and light.
inline void AddPixel(Canvas& canvas, int x, int y, Rgba c, float coverage) {
  if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) return;
  float a = c.a * coverage;
  if (a <= 0) return;
  float* p = canvas.At(x, y);
  p[0] = std::min(1.0f, p[0] + c.r * a);
  p[1] = std::min(1.0f, p[1] + c.g * a);
  p[2] = std::min(1.0f, p[2] + c.b * a);
  p[3] = std::min(1.0f, p[3] + a);
  for (int i = 0; i < 3; ++i) p[i] = std::min(p[i], p[3]);
}

// Fills the pixels of the box (x0, y0)-(x1, y1) whose centres lie inside sdf (negative inside),
// anti-aliased over one pixel, with paint(x, y) (a colour with straight alpha).
template <class Sdf, class Paint>
void FillShape(Canvas& canvas, float x0, float y0, float x1, float y1, Sdf sdf, Paint paint) {
  int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1);
  int iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
  int ix1 = std::min(canvas.width - 1, static_cast<int>(std::ceil(x1)) + 1);
  int iy1 = std::min(canvas.height - 1, static_cast<int>(std::ceil(y1)) + 1);
  for (int y = iy0; y <= iy1; ++y) {
    for (int x = ix0; x <= ix1; ++x) {
      float px = x + 0.5f;
      float py = y + 0.5f;
      float coverage = Clamp01(0.5f - sdf(px, py));
      if (coverage > 0) BlendPixel(canvas, x, y, paint(px, py), coverage);
    }
  }
}

// Fills every pixel with paint(x, y), composited over what is there.
template <class Paint>
void FillAll(Canvas& canvas, Paint paint) {
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) BlendPixel(canvas, x, y, paint(x + 0.5f, y + 0.5f), 1);
  }
}

inline Rgba Solid(Rgba c) { return c; }

// Signed distances (negative inside).
inline float CircleSdf(float x, float y, float cx, float cy, float r) {
  return std::hypot(x - cx, y - cy) - r;
}
inline float RingSdf(float x, float y, float cx, float cy, float r, float halfWidth) {
  return std::fabs(std::hypot(x - cx, y - cy) - r) - halfWidth;
}
inline float RoundRectSdf(float x, float y, float cx, float cy, float hw, float hh, float radius) {
  float qx = std::fabs(x - cx) - hw + radius;
  float qy = std::fabs(y - cy) - hh + radius;
  float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}
// A square turned by 45 degrees whose corners lie r from the centre, rounded by radius.
inline float DiamondSdf(float x, float y, float cx, float cy, float r, float radius) {
  float u = ((x - cx) + (y - cy)) * 0.70710678f;
  float v = ((x - cx) - (y - cy)) * 0.70710678f;
  float h = r * 0.70710678f;
  return RoundRectSdf(u, v, 0, 0, h, h, radius);
}
// A capsule around the segment (ax, ay)-(bx, by).
inline float SegmentSdf(float x, float y, float ax, float ay, float bx, float by, float halfWidth) {
  float dx = bx - ax, dy = by - ay;
  float len2 = dx * dx + dy * dy;
  float t = len2 > 0 ? Clamp01(((x - ax) * dx + (y - ay) * dy) / len2) : 0;
  return std::hypot(x - ax - t * dx, y - ay - t * dy) - halfWidth;
}

inline void FillCircle(Canvas& c, float cx, float cy, float r, Rgba color) {
  FillShape(c, cx - r, cy - r, cx + r, cy + r,
            [&](float x, float y) { return CircleSdf(x, y, cx, cy, r); },
            [&](float, float) { return color; });
}
inline void FillRing(Canvas& c, float cx, float cy, float r, float halfWidth, Rgba color) {
  float o = r + halfWidth;
  FillShape(c, cx - o, cy - o, cx + o, cy + o,
            [&](float x, float y) { return RingSdf(x, y, cx, cy, r, halfWidth); },
            [&](float, float) { return color; });
}
inline void FillRect(Canvas& c, float x0, float y0, float x1, float y1, Rgba color) {
  FillShape(c, x0, y0, x1, y1,
            [&](float x, float y) {
              return RoundRectSdf(x, y, (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2,
                                  (y1 - y0) / 2, 0);
            },
            [&](float, float) { return color; });
}
inline void DrawSegment(Canvas& c, float ax, float ay, float bx, float by, float halfWidth,
                        Rgba color) {
  FillShape(c, std::min(ax, bx) - halfWidth, std::min(ay, by) - halfWidth,
            std::max(ax, bx) + halfWidth, std::max(ay, by) + halfWidth,
            [&](float x, float y) { return SegmentSdf(x, y, ax, ay, bx, by, halfWidth); },
            [&](float, float) { return color; });
}
// A soft round light: colour falling off as a Gaussian of the distance (sigma), added as light.
inline void AddGlow(Canvas& c, float cx, float cy, float sigma, Rgba color) {
  float reach = sigma * 3.2f;
  int x0 = std::max(0, static_cast<int>(cx - reach));
  int x1 = std::min(c.width - 1, static_cast<int>(cx + reach));
  int y0 = std::max(0, static_cast<int>(cy - reach));
  int y1 = std::min(c.height - 1, static_cast<int>(cy + reach));
  float k = -1.0f / (2 * sigma * sigma);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
      AddPixel(c, x, y, color, std::exp((dx * dx + dy * dy) * k));
    }
  }
}

// Composites src over dst with its top-left corner at (dx, dy), times opacity.
inline void Composite(Canvas& dst, const Canvas& src, int dx, int dy, float opacity = 1) {
  for (int y = 0; y < src.height; ++y) {
    int ty = y + dy;
    if (ty < 0 || ty >= dst.height) continue;
    for (int x = 0; x < src.width; ++x) {
      int tx = x + dx;
      if (tx < 0 || tx >= dst.width) continue;
      const float* s = src.At(x, y);
      float a = s[3] * opacity;
      if (a <= 0) continue;
      float* d = dst.At(tx, ty);
      float keep = 1 - a;
      for (int i = 0; i < 3; ++i) d[i] = s[i] * opacity + d[i] * keep;
      d[3] = a + d[3] * keep;
    }
  }
}

// Adds src's light to dst (screen-like, capped), for glows.
inline void AddCanvas(Canvas& dst, const Canvas& src, int dx, int dy, float strength = 1) {
  for (int y = 0; y < src.height; ++y) {
    int ty = y + dy;
    if (ty < 0 || ty >= dst.height) continue;
    for (int x = 0; x < src.width; ++x) {
      int tx = x + dx;
      if (tx < 0 || tx >= dst.width) continue;
      const float* s = src.At(x, y);
      if (s[3] <= 0) continue;
      float* d = dst.At(tx, ty);
      d[3] = std::min(1.0f, d[3] + s[3] * strength);
      for (int i = 0; i < 3; ++i) d[i] = std::min(d[3], d[i] + s[i] * strength);
    }
  }
}

// One box blur of the given radius along a run of n pixels, in place; pixel(i) is the i-th pixel's
// four floats, line scratch room for n of them. Ends repeat their edge pixel.
template <class Pixel>
inline void BoxBlurRun(int n, int radius, float* line, Pixel pixel) {
  float norm = 1.0f / (2 * radius + 1);
  float sum[4] = {0, 0, 0, 0};
  for (int i = -radius; i <= radius; ++i) {
    const float* p = pixel(std::clamp(i, 0, n - 1));
    for (int k = 0; k < 4; ++k) sum[k] += p[k];
  }
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < 4; ++k) line[i * 4 + k] = sum[k] * norm;
    const float* add = pixel(std::min(i + radius + 1, n - 1));
    const float* sub = pixel(std::max(i - radius, 0));
    for (int k = 0; k < 4; ++k) sum[k] += add[k] - sub[k];
  }
  for (int i = 0; i < n; ++i) std::copy(line + i * 4, line + i * 4 + 4, pixel(i));
}

// Blurs in place with `passes` box blurs of the given radius (three passes are close to Gaussian).
inline void BoxBlur(Canvas& canvas, int radius, int passes = 3) {
  if (radius < 1) return;
  int w = canvas.width, h = canvas.height;
  std::vector<float> line(static_cast<size_t>(std::max(w, h)) * 4);
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < h; ++y) {
      BoxBlurRun(w, radius, line.data(), [&](int x) { return canvas.At(x, y); });
    }
    for (int x = 0; x < w; ++x) {
      BoxBlurRun(h, radius, line.data(), [&](int y) { return canvas.At(x, y); });
    }
  }
}

// Multiplies every pixel's alpha (and premultiplied colour) by f(x, y).
template <class Fade>
void FadeBy(Canvas& canvas, Fade f) {
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      float k = Clamp01(f(x + 0.5f, y + 0.5f));
      float* p = canvas.At(x, y);
      for (int i = 0; i < 4; ++i) p[i] *= k;
    }
  }
}

// Multiplies every pixel (premultiplied, so colour and alpha alike) by factor, capped at 1: turns a
// blurred mask into a thicker one, for outlines.
inline void AmplifyAlpha(Canvas& canvas, float factor) {
  for (float& v : canvas.pixels) v = std::min(1.0f, v * factor);
}

// Copies a canvas into a new one of size w x h at (dx, dy).
inline Canvas Placed(const Canvas& src, int w, int h, int dx, int dy) {
  Canvas out(w, h);
  Composite(out, src, dx, dy);
  return out;
}

// Writes the canvas as an RGBA PNG; false (with a message on stderr) when it cannot be written.
inline bool SavePng(const Canvas& canvas, const std::string& path) {
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, canvas.width, canvas.height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    std::fprintf(stderr, "cannot make a surface for %s: %s\n", path.c_str(), SDL_GetError());
    return false;
  }
  for (int y = 0; y < canvas.height; ++y) {
    auto* row = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch;
    for (int x = 0; x < canvas.width; ++x) {
      const float* p = canvas.At(x, y);
      float a = Clamp01(p[3]);
      uint8_t a8 = static_cast<uint8_t>(std::lround(a * 255));
      for (int i = 0; i < 3; ++i) {
        float v = a8 > 0 ? Clamp01(p[i] / a) : 0;
        row[x * 4 + i] = static_cast<uint8_t>(std::lround(v * 255));
      }
      row[x * 4 + 3] = a8;
    }
  }
  bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
  if (!ok) std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), IMG_GetError());
  SDL_FreeSurface(surface);
  return ok;
}

// Starts SDL2_ttf and SDL2_image's PNG support; false with a message when either fails.
inline bool StartRasterLibraries() {
  if (TTF_Init() != 0) {
    std::fprintf(stderr, "TTF_Init: %s\n", TTF_GetError());
    return false;
  }
  if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) {
    std::fprintf(stderr, "IMG_Init: %s\n", IMG_GetError());
    return false;
  }
  return true;
}

// Opens the font fontconfig picks for a pattern such as "Noto Sans CJK JP:weight=bold" (falling
// back to whatever sans-serif face it has) at a pixel size; nullptr when none can be opened.
inline TTF_Font* OpenMatchedFont(const std::string& pattern, int size) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return nullptr;
  FcPattern* query = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
  TTF_Font* font = nullptr;
  if (query) {
    FcConfigSubstitute(config, query, FcMatchPattern);
    FcDefaultSubstitute(query);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, query, &result);
    FcChar8* file = nullptr;
    int index = 0;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      font = TTF_OpenFontIndex(reinterpret_cast<const char*>(file), size, index);
    }
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(query);
  }
  FcConfigDestroy(config);
  if (!font) std::fprintf(stderr, "no font for \"%s\"\n", pattern.c_str());
  return font;
}

// The text's coverage as a white canvas (premultiplied, so colour equals alpha); an empty text or
// a missing font gives a 1 x 1 empty canvas.
inline Canvas TextMask(TTF_Font* font, const std::string& text) {
  if (!font || text.empty()) return Canvas(1, 1);
  SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
  if (!rendered) return Canvas(1, 1);
  SDL_Surface* surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(rendered);
  if (!surface) return Canvas(1, 1);
  Canvas mask(surface->w, surface->h);
  for (int y = 0; y < surface->h; ++y) {
    auto* row = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch;
    for (int x = 0; x < surface->w; ++x) {
      float a = row[x * 4 + 3] / 255.0f;
      float* p = mask.At(x, y);
      p[0] = p[1] = p[2] = p[3] = a;
    }
  }
  SDL_FreeSurface(surface);
  return mask;
}

// Width of a text in pixels (0 without a font).
inline int TextWidth(TTF_Font* font, const std::string& text) {
  int w = 0, h = 0;
  if (font && !text.empty()) TTF_SizeUTF8(font, text.c_str(), &w, &h);
  return w;
}

// Paints the mask's coverage at (x, y) with paint(x, y) in canvas coordinates.
template <class Paint>
void DrawMask(Canvas& dst, const Canvas& mask, int dx, int dy, Paint paint) {
  for (int y = 0; y < mask.height; ++y) {
    for (int x = 0; x < mask.width; ++x) {
      float a = mask.At(x, y)[3];
      if (a > 0) BlendPixel(dst, x + dx, y + dy, paint(x + dx + 0.5f, y + dy + 0.5f), a);
    }
  }
}

// Draws a text in one colour with its top-left corner at (x, y).
inline void DrawText(Canvas& dst, TTF_Font* font, const std::string& text, int x, int y,
                     Rgba color) {
  DrawMask(dst, TextMask(font, text), x, y, [&](float, float) { return color; });
}

// Draws a text with a soft dark shadow under it (radius in pixels).
inline void DrawTextShadowed(Canvas& dst, TTF_Font* font, const std::string& text, int x, int y,
                             Rgba color, int radius = 4, float shadow = 0.85f) {
  Canvas mask = TextMask(font, text);
  Canvas soft(mask.width + radius * 4, mask.height + radius * 4);
  Composite(soft, mask, radius * 2, radius * 2);
  BoxBlur(soft, radius, 2);
  DrawMask(dst, soft, x - radius * 2, y - radius * 2 + radius / 2,
           [&](float, float) { return Rgba{0, 0, 0, shadow}; });
  DrawMask(dst, mask, x, y, [&](float, float) { return color; });
}
