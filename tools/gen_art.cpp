// gen_art <chart.ckl> <theme> <background.png> <header.png>: paints a demo chart's background
// (1920 x 1080, opaque; also its preview on the select screen) and its header picture (1920 x 90,
// translucent, the size of the default "_graphic/header.png" at which the viewer draws it).
// Themes: lantern (dusk with paper lanterns), hoshifuru (night slope under falling stars), copper
// (copper sunset over the sea), prism (neon grid and a floating crystal). Backgrounds stay dark in the
// middle, where the lanes are drawn over them; headers keep their left part dark for the two
// header lines and carry the chart's title at the right.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/gen_chart.h"
#include "tools/gen_raster.h"

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;

// Only Header reads dark and colour; the background painters pick their own colours.
struct Theme {
  const char* name;
  Rgba dark;    // left of the header band
  Rgba colour;  // right of the header band, accents
};

// A theme's position here is its index in main's painter choice and in Header's switch and seed.
const Theme Themes[] = {
    {"lantern", Hex(0x140C22), Hex(0xE07A3A)},
    {"hoshifuru", Hex(0x060A20), Hex(0x6F8BFF)},
    {"copper", Hex(0x06161C), Hex(0x2FB5A8)},
    {"prism", Hex(0x0C0618), Hex(0xFF3FB4)},
};

// Vertical gradient through colour stops (y positions 0..1, ascending).
struct Stop {
  float at;
  Rgba colour;
};
// Interpolates linearly between the stops around u and stays flat outside the first and last. In
// Lantern's sky, u = 0.6 lies between 0.45 and 0.72, so the mix goes 0.15 / 0.27 ≈ 0.56 of the way
// to the third stop.
template <size_t N>
Rgba Gradient(const Stop (&stops)[N], float u) {
  if (u <= stops[0].at) return stops[0].colour;
  for (size_t i = 1; i < N; ++i) {
    if (u <= stops[i].at) {
      return Mix(stops[i - 1].colour, stops[i].colour, (u - stops[i - 1].at) / (stops[i].at - stops[i - 1].at));
    }
  }
  return stops[N - 1].colour;
}

// Darkens the middle band where the lanes lie, so notes stay readable.
void Vignette(Canvas& c, float strength) {
  // Returns black whose alpha grows from 0.55 x strength at the centre to full strength where (dx²
  // + dy²) x 2.2 reaches 1; a corner, with dx = dy = 0.5, gives 1.1 and is clamped. Scaling dx and
  // dy by width and height separately makes the falloff an ellipse.
  FillAll(c, [&](float x, float y) {
    float dx = (x - Width / 2.0f) / Width, dy = (y - Height / 2.0f) / Height;
    float edge = Clamp01((dx * dx + dy * dy) * 2.2f);
    return Rgba{0, 0, 0, strength * (0.55f + 0.45f * edge)};
  });
}

Canvas Lantern() {
  Canvas c(Width, Height);
  const Stop sky[] = {{0, Hex(0x120D2E)}, {0.45f, Hex(0x3B1E4E)}, {0.72f, Hex(0xA4473F)}, {0.8f, Hex(0xE08A48)}};
  FillAll(c, [&](float, float y) { return Gradient(sky, y / Height); });
  // Town of steps: rows of dark blocks climbing to the right.
  Rng rng(1234);
  // Layer 0 is the lighter, farther row on a baseline of 820, and layer 1 the darker, nearer one
  // at 900 with windows; blocks grow taller to the right by up to 120 x (layer + 1).
  for (int layer = 0; layer < 2; ++layer) {
    Rgba shade = layer == 0 ? Hex(0x2A1530) : Hex(0x120A18);
    float base = layer == 0 ? 820.0f : 900.0f;
    float x = 0;
    while (x < Width) {
      float w = rng.Range(70, 160);
      float h = rng.Range(60, 180) + (x / Width) * 120 * (layer + 1);
      FillRect(c, x, base - h, x + w + 2, Height, shade);
      if (layer == 1) {
        for (int k = 0; k < 3; ++k) {
          if (rng.Next() < 0.5f) continue;
          // Windows stay inside their block, at least 10 px from its left and 15 px below its top;
          // w is at least 70 and h at least 60, so neither range is empty.
          float wx = x + rng.Range(10, w - 20), wy = base - h + rng.Range(15, h - 10);
          FillRect(c, wx, wy, wx + 10, wy + 14, Hex(0xFFC06A, 0.85f));
          AddGlow(c, wx + 5, wy + 7, 10, Hex(0xFF9A40, 0.4f));
        }
      }
      x += w;
    }
  }
  // Strings of lanterns hanging in arcs.
  for (int s = 0; s < 3; ++s) {
    float y0 = 120.0f + s * 150, sag = 90.0f + s * 30;
    Rgba cord = Rgba{0.05f, 0.02f, 0.05f, 0.8f};
    float prevX = -20, prevY = y0;
    for (int i = 0; i <= 64; ++i) {
      // 65 points from -20 to Width + 20 are each joined to the one before; the cord sags by sag x
      // 4u(1 - u), fully at u = 0.5, plus a sine wobble shifted per cord.
      float x = -20 + i * (Width + 40) / 64.0f;
      float u = x / Width;
      float y = y0 + sag * 4 * u * (1 - u) + 40 * std::sin(u * 3 + s);
      DrawSegment(c, prevX, prevY, x, y, 1.2f, cord);
      prevX = x;
      prevY = y;
    }
    for (int i = 0; i < 9; ++i) {
      float x = 80 + i * 225.0f + s * 70;
      // Lanterns sit every 225 px, shifted 70 px per cord; those past Width - 40 are dropped, so
      // the second and third cords keep eight of nine.
      if (x > Width - 40) continue;
      float u = x / Width;
      float y = y0 + sag * 4 * u * (1 - u) + 40 * std::sin(u * 3 + s) + 26;
      Rgba warm = Mix(Hex(0xFF7A30), Hex(0xFFD070), rng.Next());
      AddGlow(c, x, y, 46, WithAlpha(warm, 0.45f));
      // A 32 x 44 rounded body is shaded from the lighter tint at its top, where (py - y + 22) /
      // 44 is 0, to the base colour at its bottom.
      FillShape(c, x - 18, y - 26, x + 18, y + 26,
                [&](float px, float py) { return RoundRectSdf(px, py, x, y, 16, 22, 12); },
                [&](float, float py) { return Mix(Lighten(warm, 0.5f), warm, (py - y + 22) / 44); });
      FillRect(c, x - 9, y - 25, x + 9, y - 20, Hex(0x2A1410));
      FillRect(c, x - 9, y + 20, x + 9, y + 25, Hex(0x2A1410));
    }
  }
  // Out-of-focus lights.
  for (int i = 0; i < 26; ++i) {
    float x = rng.Range(0, Width), y = rng.Range(250, 980), r = rng.Range(18, 60);
    Rgba col = Mix(Hex(0xFF8A3A), Hex(0xFFE2A0), rng.Next());
    FillCircle(c, x, y, r, WithAlpha(col, 0.12f));
    FillRing(c, x, y, r - 1, 1.2f, WithAlpha(col, 0.18f));
  }
  Vignette(c, 0.45f);
  return c;
}

Canvas Hoshifuru() {
  Canvas c(Width, Height);
  const Stop sky[] = {{0, Hex(0x03061A)}, {0.6f, Hex(0x101A48)}, {1, Hex(0x243270)}};
  FillAll(c, [&](float, float y) { return Gradient(sky, y / Height); });
  Rng rng(77);
  for (int i = 0; i < 700; ++i) {
    float x = rng.Range(0, Width), y = rng.Range(0, 860);
    float b = rng.Next();
    float r = 0.6f + 1.6f * b * b;
    AddGlow(c, x, y, r * 1.6f, Rgba{0.85f, 0.9f, 1.0f, 0.25f + 0.6f * b});
  }
  // Falling stars.
  for (int i = 0; i < 7; ++i) {
    float x = rng.Range(150, 1350), y = rng.Range(40, 500), len = rng.Range(160, 340);
    float dx = 0.82f, dy = -0.57f;  // the tail trails up and to the right
    for (int k = 0; k < 40; ++k) {
      float u = k / 40.0f;
      DrawSegment(c, x + dx * len * u, y + dy * len * u, x + dx * len * (u + 0.025f),
                  y + dy * len * (u + 0.025f), 1.6f * (1 - u) + 0.3f, Rgba{0.85f, 0.92f, 1.0f, 0.8f * (1 - u)});
    }
    AddGlow(c, x, y, 6, Rgba{1, 1, 1, 0.9f});
  }
  // Crescent moon with its glow.
  AddGlow(c, 1560, 200, 110, Hex(0xB8C8FF, 0.35f));
  FillShape(c, 1480, 120, 1640, 280,
            [](float x, float y) { return std::max(CircleSdf(x, y, 1560, 200, 72), -CircleSdf(x, y, 1592, 182, 64)); },
            [](float, float) { return Hex(0xF4F2DC); });
  // Hills and a slope road with lamps.
  FillShape(c, 0, 700, Width, Height,
            [](float x, float y) { return (880 - 120 * std::sin(x / Width * 2.4f + 0.3f)) - y; },
            [](float, float) { return Hex(0x0A0F26); });
  // Each hill's edge is where ridge - y changes sign: the first ridge spans rows 760 to 1000 and
  // this one 890 to 1030, each below the top of its box.
  FillShape(c, 0, 760, Width, Height,
            [](float x, float y) { return (960 - 70 * std::sin(x / Width * 3.3f + 1.7f)) - y; },
            [](float, float) { return Hex(0x05081A); });
  // The road climbs from the bottom-left corner in 48 steps to x = 1300, about 250 rows up,
  // narrowing from 11 px to 2, with a lamp at every sixth step.
  float prevX = 0, prevY = 1080;
  for (int k = 1; k <= 48; ++k) {
    float u = k / 48.0f;
    float x = u * 1300, y = 1080 - u * 250 + 30 * std::sin(u * 7);
    DrawSegment(c, prevX, prevY, x, y, 9 * (1 - u) + 2, Hex(0x2A3566));
    if (k % 6 == 0) {
      AddGlow(c, x + 14, y - 40, 16, Hex(0xFFD58A, 0.7f));
      FillCircle(c, x + 14, y - 40, 3, Hex(0xFFF0C0));
      DrawSegment(c, x + 14, y - 38, x + 14, y, 1.2f, Hex(0x1A2040));
    }
    prevX = x;
    prevY = y;
  }
  Vignette(c, 0.35f);
  return c;
}

Canvas Copper() {
  Canvas c(Width, Height);
  const float horizon = 560;
  const Stop sky[] = {{0, Hex(0x0B2230)}, {0.3f, Hex(0x1F3A44)}, {0.46f, Hex(0x9A5A34)}, {0.52f, Hex(0xE08A45)}};
  const Stop sea[] = {{0.52f, Hex(0x3A4A48)}, {0.6f, Hex(0x123A40)}, {1, Hex(0x041418)}};
  FillAll(c, [&](float, float y) { return y < horizon ? Gradient(sky, y / Height) : Gradient(sea, y / Height); });
  AddGlow(c, 960, horizon, 220, Hex(0xFF9A50, 0.5f));
  // Taking the max with y - horizon cuts the disc off below the horizon, leaving a half sun
  // coloured from its top, 92 rows up, down to the horizon.
  FillShape(c, 860, horizon - 100, 1060, horizon,
            [&](float x, float y) { return std::max(CircleSdf(x, y, 960, horizon, 92), y - horizon); },
            [&](float, float y) { return Mix(Hex(0xFFE0A0), Hex(0xFF8A3A), (y - (horizon - 92)) / 92); });
  // Waves: shimmering dashes, brighter in the sun's path.
  Rng rng(4242);
  for (int row = 0; row < 70; ++row) {
    // Exponent 1.6 crowds the rows toward the horizon, with the first one 6 rows below it; depth,
    // from 0 to about 1, lengthens and thickens the dashes toward the viewer.
    float y = horizon + 6 + std::pow(row / 70.0f, 1.6f) * (Height - horizon);
    float depth = (y - horizon) / (Height - horizon);
    for (int k = 0; k < 40; ++k) {
      float x = rng.Range(-50, Width);
      float len = rng.Range(20, 90) * (0.4f + depth);
      // A bell curve over the distance from column 960, 120 px wide at the horizon and 420 at the
      // bottom; it is 1 under the sun, where dashes take the second colour of the mix.
      float sun = std::exp(-std::pow((x - 960) / (120 + 300 * depth), 2.0f));
      Rgba col = Mix(Hex(0x2FB5A8, 0.25f), Hex(0xFFC27A, 0.85f), sun);
      DrawSegment(c, x, y, x + len, y + std::sin(x * 0.01f) * 2, 0.6f + 1.6f * depth, col);
    }
  }
  // Distant cliffs.
  FillShape(c, 0, 440, 520, horizon,
            [&](float x, float y) { return (horizon - 110 * std::exp(-std::pow((x - 180) / 220, 2.0f)) - 12 * std::sin(x * 0.05f)) - y; },
            [](float, float) { return Hex(0x0E1C24); });
  Vignette(c, 0.4f);
  return c;
}

Canvas Prism() {
  Canvas c(Width, Height);
  const float horizon = 640;
  const Stop sky[] = {{0, Hex(0x07031A)}, {0.45f, Hex(0x2A0B4A)}, {0.59f, Hex(0x6A1763)}};
  // The horizon row 640 is u ≈ 0.593, past the sky's last stop at 0.59, so the last rows above it
  // take that stop's colour; everything below is one flat colour.
  FillAll(c, [&](float, float y) { return y < horizon ? Gradient(sky, y / Height) : Hex(0x0A0414); });
  // Striped sun behind the horizon.
  AddGlow(c, 960, 470, 260, Hex(0xFF3F9A, 0.35f));
  FillShape(c, 700, 210, 1220, horizon,
            [&](float x, float y) {
              float d = CircleSdf(x, y, 960, 470, 250);
              // Above row 470, stripe is 1 and the disc stays whole; below it, a gap opens
              // wherever fmod lies within (y - 470) / 20 of 17, so at the horizon, 640, 17 of
              // every 34 rows are cut.
              float stripe = y > 470 ? std::fabs(std::fmod(y - 470, 34.0f) - 17) - (y - 470) / 20 : 1;
              return std::max(d, -stripe);
            },
            [&](float, float y) { return Mix(Hex(0xFFE45A), Hex(0xFF2F8F), (y - 220) / 420); });
  // Perspective grid floor.
  Rgba grid = Hex(0xFF3FB4);
  for (int k = -24; k <= 24; ++k) {
    float xb = 960 + k * 140.0f;
    DrawSegment(c, 960 + k * 14.0f, horizon, xb, Height + 20, 1.3f, WithAlpha(grid, 0.75f));
  }
  for (int k = 0; k < 16; ++k) {
    float u = k / 16.0f;
    float y = horizon + (Height - horizon) * u * u;
    FillRect(c, 0, y - 0.8f - u, Width, y + 0.8f + u, WithAlpha(grid, 0.35f + 0.5f * u));
  }
  AddGlow(c, 960, horizon, 60, Hex(0xFF6FD0, 0.4f));
  // A floating crystal: a hexagonal double pyramid in neon lines, its back edges faint.
  const float topX = 960, topY = 150, bottomY = 560, midY = 360;
  float ringX[6], ringY[6];
  bool front[6];
  // Six corners sit on a 150 x 38 ellipse around (960, 360), turned by 0.35 of a step; a corner is
  // front when sin(a) > -0.2, which is the ellipse's lower half and a strip just above its middle.
  for (int i = 0; i < 6; ++i) {
    float a = (i + 0.35f) * 2 * Pi / 6;
    ringX[i] = topX + 150 * std::cos(a);
    ringY[i] = midY + 38 * std::sin(a);
    front[i] = std::sin(a) > -0.2f;
  }
  AddGlow(c, topX, midY, 120, Hex(0x3FD8FF, 0.25f));
  for (int i = 0; i < 6; ++i) {
    int j = (i + 1) % 6;
    bool lit = front[i] && front[j];
    Rgba edge = lit ? Hex(0xA8F4FF) : Hex(0x5FB8FF, 0.35f);
    float w = lit ? 2.4f : 1.2f;
    DrawSegment(c, ringX[i], ringY[i], ringX[j], ringY[j], w, edge);
    DrawSegment(c, topX, topY, ringX[i], ringY[i], front[i] ? 2.4f : 1.2f, front[i] ? Hex(0xA8F4FF) : Hex(0x5FB8FF, 0.35f));
    DrawSegment(c, topX, bottomY, ringX[i], ringY[i], front[i] ? 2.4f : 1.2f, front[i] ? Hex(0xFF9AE8) : Hex(0xFF5FCF, 0.35f));
  }
  AddGlow(c, topX, topY, 14, Rgba{1, 1, 1, 0.9f});
  AddGlow(c, topX, bottomY, 10, Hex(0xFFB0F0, 0.8f));
  Vignette(c, 0.35f);
  return c;
}

Canvas Header(const Theme& theme, const std::string& title, int themeIndex) {
  Canvas c(Width, 90);
  FillAll(c, [&](float x, float y) {
    // u is 0 left of x = 700 and reaches 1 at the right edge, and squaring it keeps the left part
    // dark longer; alpha falls from 0.86 at the top row to 0.74 at the bottom.
    float u = Clamp01((x - 700) / 1220);
    Rgba col = Mix(theme.dark, Scale(theme.colour, 0.55f), u * u);
    return WithAlpha(col, 0.86f - 0.12f * (y / 90));
  });
  Rng rng(900 + themeIndex);
  // A motif of the theme on the right half.
  for (int i = 0; i < 28; ++i) {
    float x = rng.Range(1000, Width), y = rng.Range(8, 80);
    switch (themeIndex) {
      case 0:
        AddGlow(c, x, y, rng.Range(4, 10), Hex(0xFFB060, 0.6f));
        break;
      case 1:
        AddGlow(c, x, y, rng.Range(1, 3), Rgba{0.9f, 0.95f, 1, 0.9f});
        break;
      case 2:
        DrawSegment(c, x, y, x + rng.Range(20, 60), y, 1.2f, Hex(0xBFF5EE, 0.45f));
        break;
      default:
        DrawSegment(c, x, 89, 1460 + (x - 1460) * 0.2f, 0, 1, WithAlpha(theme.colour, 0.35f));
        break;
    }
  }
  // Draws a rule where |y - 87.5| < 1.4, rows 86.1 to 88.9, with its alpha rising from 0.3 at the
  // left to 0.9 at the right.
  FillShape(c, 0, 85, Width, 90, [](float, float y) { return std::fabs(y - 87.5f) - 1.4f; },
            [&](float x, float) { return WithAlpha(Lighten(theme.colour, 0.2f), 0.3f + 0.6f * x / Width); });
  // The font is closed only when non-null; TextWidth and DrawTextShadowed receive it either way.
  // The title ends 40 px from the right edge.
  TTF_Font* font = OpenMatchedFont("Noto Sans CJK JP:weight=bold", 34);
  int w = TextWidth(font, title);
  DrawTextShadowed(c, font, title, Width - 40 - w, 36, WithAlpha(Lighten(theme.colour, 0.6f), 0.9f), 3);
  if (font) TTF_CloseFont(font);
  return c;
}

}  // namespace

// Exit codes are 2 for a wrong argument count, 1 for an unknown theme, an unusable chart, raster
// libraries that fail to start or a failed save, and 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: gen_art <chart.ckl> <theme> <background.png> <header.png>\n");
    return 2;
  }
  int themeIndex = -1;
  for (int i = 0; i < 4; ++i) {
    if (std::strcmp(Themes[i].name, argv[2]) == 0) themeIndex = i;
  }
  ChartSource chart;
  if (themeIndex < 0 || !ReadChartSource(argv[1], &chart)) {
    std::fprintf(stderr, "gen_art: no theme \"%s\" or no usable chart %s\n", argv[2], argv[1]);
    return 1;
  }
  if (!StartRasterLibraries()) return 1;
  Canvas background = themeIndex == 0 ? Lantern() : themeIndex == 1 ? Hoshifuru() : themeIndex == 2 ? Copper() : Prism();
  bool ok = SavePng(background, argv[3]);
  // The header call comes before && ok, so it is saved even after a failed background save, and ok
  // stays true only when both saves succeed.
  ok = SavePng(Header(Themes[themeIndex], ChartKey(chart, "title"), themeIndex), argv[4]) && ok;
  TTF_Quit();
  return ok ? 0 : 1;
}
