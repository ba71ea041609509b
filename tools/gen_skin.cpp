// gen_skin <graphic folder>: writes the skin's notes, lines, flashes, animation sheets and combo
// pictures into the folder (which must exist). The full-screen pictures (lane bases, header, help,
// title, placeholder) come from gen_screens.
//
// Sizes follow the 1920 x 1080 layout: notes are 96 x 96 so that they fit rows 108 apart and so
// that note_1_normal's half width (48) equals line.png's, putting the sweep line's centre on the
// note centres; line, trail and edge warning are 468 high, from y 90 (588) over the four rows of a
// half. Animation sheets hold 4 x 4 cells: the note sheets pulse once over a beat (cell 0 on the
// beat), the hit flashes burst over 16 frames and the running flashes loop seamlessly.
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "tools/gen_raster.h"

namespace {

const Rgba NormalColor = Hex(0x3CC8FF);
const Rgba HoldColor = Hex(0x3FE08A);
const Rgba RepeatColor = Hex(0xFF9A2E);
const Rgba ChainColor = Hex(0xFF4FCB);
const Rgba DragColor = Hex(0xA66BFF);
const Rgba SweepColor = Hex(0x7FE8FF);
const Rgba WarnColor = Hex(0xFF4A36);
const Rgba Ink = Hex(0x060A16);

constexpr int NoteCell = 96;
constexpr int SweepHeight = 468;
// Row centres measured from the top of a sweep line (rows 108 apart, the first 81 below it).
constexpr float RowCentresFromSweepTop[4] = {81, 189, 297, 405};

std::string OutputFolder;
int Failures = 0;

void Save(const Canvas& canvas, const char* name) {
  if (!SavePng(canvas, OutputFolder + "/" + name)) ++Failures;
}

// Brightness of a note on frame f of its beat: 1 on the beat, fading to about 0.
float BeatPulse(int frame) { return std::exp(-frame / 3.2f); }

// Builds a 4 x 4 sheet from 16 cells painted by paint(cell canvas, frame).
Canvas Sheet(int cellW, int cellH, const std::function<void(Canvas&, int)>& paint) {
  // The sheet is four cells wide and four high. Frames fill it row by row, so frame 6 lands in
  // column 2, row 1, at (2 * cellW, cellH).
  Canvas sheet(cellW * 4, cellH * 4);
  for (int frame = 0; frame < 16; ++frame) {
    // Each frame is painted on its own cell-sized canvas and then composited. A stroke that runs
    // past the cell edge is cut off there instead of spilling into the neighbouring frame.
    Canvas cell(cellW, cellH);
    paint(cell, frame);
    Composite(sheet, cell, (frame % 4) * cellW, (frame / 4) * cellH);
  }
  return sheet;
}

// Paints one frame into a picture of its own. The notes and lines use frame -1 for their static
// picture, while PaintHoldFlash reads the same argument as its variant.
Canvas Single(int w, int h, const std::function<void(Canvas&, int)>& paint, int frame) {
  Canvas cell(w, h);
  paint(cell, frame);
  return cell;
}

// The expanding outline every note sends out on the beat; outline(c, grow, halfWidth, colour).
void BeatHalo(Canvas& c, int frame, Rgba color,
              const std::function<void(Canvas&, float, float, Rgba)>& outline) {
  // The static picture (frame -1) gets no halo.
  if (frame < 0) return;
  // Over the 16 frames t runs from 0 to 1. The square root makes the halo jump out early: frame 4
  // has grown 7 * sqrt(4/15) ≈ 3.6 px and frame 15 the full 7 px. Its half width shrinks from 3.0
  // to 0.4 and its alpha from 0.85 to 0.
  float t = frame / 15.0f;
  float grow = 7 * std::sqrt(t);
  outline(c, grow, 2.6f * (1 - t) + 0.4f, WithAlpha(Lighten(color, 0.4f), 0.85f * (1 - t)));
}

// A disc note: glow, dark outline, body with a soft light from the top left, white rim.
void PaintDisc(Canvas& c, float r, Rgba color, float pulse) {
  float cx = c.width / 2.0f, cy = c.height / 2.0f;
  // The glow alpha runs from 0.25 (no pulse) to 0.6 (on the beat); the static picture's pulse of
  // 0.5 gives 0.425.
  AddGlow(c, cx, cy, r * 0.55f, WithAlpha(color, 0.25f + 0.35f * pulse));
  // A dark disc 3.2 px wider than the body sits under it and shows as the dark outline.
  FillCircle(c, cx, cy, r + 3.2f, WithAlpha(Ink, 0.75f));
  Rgba body = Lighten(color, 0.12f * pulse);
  FillShape(c, cx - r, cy - r, cx + r, cy + r,
            [&](float x, float y) { return CircleSdf(x, y, cx, cy, r); },
            [&](float x, float y) {
              // Shading is measured from a point up and to the left of the centre, offset by
              // (0.3r, 0.35r). It is brightest there and reaches the darkened colour 1.6r away.
              // For r = 34 in a 96 cell, that point is at about (37.8, 36.1).
              float d = std::hypot(x - cx + r * 0.3f, y - cy + r * 0.35f) / (r * 1.6f);
              return Mix(Lighten(body, 0.4f), Scale(body, 0.82f), Clamp01(d));
            });
  FillRing(c, cx, cy, r, 1.9f, WithAlpha({1, 1, 1, 1}, 0.92f));
}

// A glossy arc on the upper left. The box ends at cy, so nothing is drawn below the centre. The
// max keeps only pixels inside both the thin ring at 0.72r and the wedge. The wedge is centred on
// angle -2.2 rad (up-left, since y grows downward) and reaches 0.5r of arc length to each side.
void HighlightArc(Canvas& c, float r) {
  float cx = c.width / 2.0f, cy = c.height / 2.0f;
  FillShape(c, cx - r, cy - r, cx + r, cy,
            [&](float x, float y) {
              float ring = RingSdf(x, y, cx, cy, r * 0.72f, r * 0.1f);
              float angle = std::atan2(y - cy, x - cx);
              float wedge = std::fabs(angle + 2.2f) * r * 0.72f - r * 0.5f;
              return std::max(ring, wedge);
            },
            [&](float, float) { return Rgba{1, 1, 1, 0.45f}; });
}

// frame -1: the static picture (never animated).
void PaintNormalNote(Canvas& c, int frame) {
  // The static picture takes a mid pulse of 0.5, so its brightness sits between on-beat and fully
  // faded.
  float pulse = frame < 0 ? 0.5f : BeatPulse(frame);
  float cx = c.width / 2.0f, cy = c.height / 2.0f;
  BeatHalo(c, frame, NormalColor, [&](Canvas& k, float grow, float hw, Rgba col) {
    // The halo starts at radius 36, just outside the 34 disc, and grows outward from there.
    FillRing(k, cx, cy, 36 + grow, hw, col);
  });
  PaintDisc(c, 34, NormalColor, pulse);
  FillRing(c, cx, cy, 21, 1.2f, WithAlpha({1, 1, 1, 1}, 0.35f + 0.3f * pulse));
  HighlightArc(c, 34);
}

void PaintHoldNote(Canvas& c, int frame) {
  float pulse = frame < 0 ? 0.5f : BeatPulse(frame);
  float cx = c.width / 2.0f, cy = c.height / 2.0f;
  // The body is a 62 px square (half 31) with corners of radius 13. The dark backing is 3 px
  // larger on every side, with a corner radius of 16.
  const float half = 31, round = 13;
  BeatHalo(c, frame, HoldColor, [&](Canvas& k, float grow, float hw, Rgba col) {
    // The halo square grows its corner radius along with its size, so it stays a scaled copy of
    // the body outline.
    float h = half + 3 + grow;
    FillShape(k, cx - h - 4, cy - h - 4, cx + h + 4, cy + h + 4,
              [&](float x, float y) {
                // Taking the absolute distance minus a half width turns the filled shape into an
                // outline of width 2 * hw around its edge.
                return std::fabs(RoundRectSdf(x, y, cx, cy, h, h, round + grow)) - hw;
              },
              [&](float, float) { return col; });
  });
  AddGlow(c, cx, cy, 20, WithAlpha(HoldColor, 0.25f + 0.35f * pulse));
  // As in PaintDisc, this dark backing must be drawn before the body so that only its 3 px margin
  // stays visible.
  FillShape(c, cx - half - 4, cy - half - 4, cx + half + 4, cy + half + 4,
            [&](float x, float y) { return RoundRectSdf(x, y, cx, cy, half + 3, half + 3, round + 3); },
            [&](float, float) { return WithAlpha(Ink, 0.75f); });
  Rgba body = Lighten(HoldColor, 0.12f * pulse);
  FillShape(c, cx - half, cy - half, cx + half, cy + half,
            [&](float x, float y) { return RoundRectSdf(x, y, cx, cy, half, half, round); },
            [&](float x, float y) {
              // The light point is 10 px left and 12 px above the centre, and the shading falls to
              // the dark end 60 px away.
              float d = std::hypot(x - cx + 10, y - cy + 12) / 60;
              return Mix(Lighten(body, 0.4f), Scale(body, 0.8f), Clamp01(d));
            });
  // The box is widened by 2 px because the 1.9 px rim extends outside the body edge.
  FillShape(c, cx - half - 2, cy - half - 2, cx + half + 2, cy + half + 2,
            [&](float x, float y) {
              return std::fabs(RoundRectSdf(x, y, cx, cy, half, half, round)) - 1.9f;
            },
            [&](float, float) { return Rgba{1, 1, 1, 0.92f}; });
  // Two bars: a held note.
  for (float dy : {-7.0f, 7.0f}) {
    // Each bar is 28 px long, at cy - 7 and cy + 7.
    DrawSegment(c, cx - 14, cy + dy, cx + 14, cy + dy, 3.2f, WithAlpha({1, 1, 1, 1}, 0.9f));
  }
}

// The layers are, in order: disc of radius 35, a darker inner disc of 19 with a white ring, and a
// centre dot that brightens with the pulse. Main writes only the animated sheet for this note.
void PaintRepeatStart(Canvas& c, int frame) {
  float pulse = frame < 0 ? 0.5f : BeatPulse(frame);
  float cx = c.width / 2.0f, cy = c.height / 2.0f;
  BeatHalo(c, frame, RepeatColor, [&](Canvas& k, float grow, float hw, Rgba col) {
    FillRing(k, cx, cy, 37 + grow, hw, col);
  });
  PaintDisc(c, 35, RepeatColor, pulse);
  FillCircle(c, cx, cy, 19, WithAlpha(Scale(RepeatColor, 0.55f), 1));
  FillRing(c, cx, cy, 19, 2.2f, WithAlpha({1, 1, 1, 1}, 0.9f));
  FillCircle(c, cx, cy, 6.5f, Lighten(RepeatColor, 0.7f + 0.3f * pulse));
  HighlightArc(c, 35);
}

// This is a smaller disc (26) than the repeat start, marked only by a centre dot.
void PaintRepeatNote(Canvas& c, int frame) {
  float pulse = frame < 0 ? 0.5f : BeatPulse(frame);
  float cx = c.width / 2.0f, cy = c.height / 2.0f;
  BeatHalo(c, frame, RepeatColor, [&](Canvas& k, float grow, float hw, Rgba col) {
    FillRing(k, cx, cy, 29 + grow, hw, col);
  });
  PaintDisc(c, 26, RepeatColor, pulse);
  FillCircle(c, cx, cy, 6, WithAlpha({1, 1, 1, 1}, 0.55f + 0.4f * pulse));
  HighlightArc(c, 26);
}

// Uses the same layering as PaintDisc: glow, a dark backing 4 px larger, a shaded body lit from
// the upper left, then a white rim.
void PaintDiamond(Canvas& c, float r, Rgba color, float pulse) {
  float cx = c.width / 2.0f, cy = c.height / 2.0f;
  AddGlow(c, cx, cy, r * 0.5f, WithAlpha(color, 0.25f + 0.35f * pulse));
  FillShape(c, cx - r - 5, cy - r - 5, cx + r + 5, cy + r + 5,
            [&](float x, float y) { return DiamondSdf(x, y, cx, cy, r + 4, 6); },
            [&](float, float) { return WithAlpha(Ink, 0.75f); });
  Rgba body = Lighten(color, 0.12f * pulse);
  FillShape(c, cx - r, cy - r, cx + r, cy + r,
            [&](float x, float y) { return DiamondSdf(x, y, cx, cy, r, 5); },
            [&](float x, float y) {
              float d = std::hypot(x - cx + r * 0.25f, y - cy + r * 0.3f) / (r * 1.5f);
              return Mix(Lighten(body, 0.4f), Scale(body, 0.8f), Clamp01(d));
            });
  FillShape(c, cx - r - 3, cy - r - 3, cx + r + 3, cy + r + 3,
            [&](float x, float y) { return std::fabs(DiamondSdf(x, y, cx, cy, r, 5)) - 1.9f; },
            [&](float, float) { return Rgba{1, 1, 1, 0.92f}; });
}

void PaintChainStart(Canvas& c, int frame) {
  float pulse = frame < 0 ? 0.5f : BeatPulse(frame);
  float cx = c.width / 2.0f, cy = c.height / 2.0f;
  BeatHalo(c, frame, ChainColor, [&](Canvas& k, float grow, float hw, Rgba col) {
    // The halo diamond starts at 40, 3 px outside the 37 body, and grows by BeatHalo's amount.
    float r = 40 + grow;
    FillShape(k, cx - r - 3, cy - r - 3, cx + r + 3, cy + r + 3,
              [&](float x, float y) { return std::fabs(DiamondSdf(x, y, cx, cy, r, 6)) - hw; },
              [&](float, float) { return col; });
  });
  PaintDiamond(c, 37, ChainColor, pulse);
  // A chevron pointing the way the chain runs (the lower half draws it mirrored).
  Rgba white{1, 1, 1, 0.95f};
  // The two strokes meet at (cx + 6, cy), with their open ends 8 px to the left, so the chevron
  // points right.
  DrawSegment(c, cx - 8, cy - 13, cx + 6, cy, 3.6f, white);
  DrawSegment(c, cx + 6, cy, cx - 8, cy + 13, 3.6f, white);
}

void PaintChainNode(Canvas& c, int frame) {
  float pulse = frame < 0 ? 0.5f : BeatPulse(frame);
  float cx = c.width / 2.0f, cy = c.height / 2.0f;
  BeatHalo(c, frame, ChainColor, [&](Canvas& k, float grow, float hw, Rgba col) {
    float r = 30 + grow;
    FillShape(k, cx - r - 3, cy - r - 3, cx + r + 3, cy + r + 3,
              [&](float x, float y) { return std::fabs(DiamondSdf(x, y, cx, cy, r, 4)) - hw; },
              [&](float, float) { return col; });
  });
  // This node is smaller (26) than the chain start (37) and carries a centre dot instead of a
  // chevron.
  PaintDiamond(c, 26, ChainColor, pulse);
  FillCircle(c, cx, cy, 5, WithAlpha({1, 1, 1, 1}, 0.6f + 0.4f * pulse));
}

// A horizontal band (stretched along its length by the viewer): profile(d) gives the colour at a
// distance d from the centre line, 0 at the centre and 1 at the cell's top and bottom edges.
void PaintBand(Canvas& c, const std::function<Rgba(float)>& profile) {
  // Each row gets one colour, chosen by its normalised distance from the middle. In a 40-high
  // cell, row 0 gives 19.5 / 20 = 0.975, and rows 19 and 20 give 0.025.
  float half = c.height / 2.0f;
  for (int y = 0; y < c.height; ++y) {
    float d = std::fabs(y + 0.5f - half) / half;
    Rgba col = profile(d);
    for (int x = 0; x < c.width; ++x) BlendPixel(c, x, y, col, 1);
  }
}

// Band with a translucent body, bright edges at `edge` and a bright core; fades out at the rim.
Rgba BandProfile(float d, Rgba color, float bodyAlpha, float edge, float core, float pulse) {
  // Opacity falls from full at d = 0.88 to zero at the cell's top and bottom edges.
  float rim = 1 - SmoothStep(0.88f, 1.0f, d);
  // This is a narrow Gaussian peak at d = edge. With edge = 2.0, as the repeat and chain lines
  // use, the band (d ≤ 1) only reaches the far tail, exp(-(1/0.09)^2) ≈ 0, so those lines have no
  // bright edges.
  float edgeLight = std::exp(-std::pow((d - edge) / 0.09f, 2.0f));
  float coreLight = std::exp(-std::pow(d / core, 2.0f));
  Rgba body = Scale(color, 0.75f + 0.25f * pulse);
  // The body darkens as the pulse fades. Edges and core pull it toward a much lighter colour, and
  // the core's pull grows with the pulse.
  Rgba col = Mix(body, Lighten(color, 0.65f), Clamp01(edgeLight * 0.9f + coreLight * (0.5f + 0.4f * pulse)));
  // The base alpha plus the pulse and highlight terms is clamped to 1 and then multiplied by the
  // rim fade.
  float a = Clamp01(bodyAlpha + 0.2f * pulse + edgeLight * 0.6f + coreLight * 0.4f) * rim;
  return WithAlpha(col, a);
}

void PaintHoldLine(Canvas& c, int frame) {
  float pulse = frame < 0 ? 0.5f : BeatPulse(frame);
  // Hold line settings: body alpha 0.42, bright edges at 72 % of the half height, and a core 0.16
  // wide.
  PaintBand(c, [&](float d) { return BandProfile(d, HoldColor, 0.42f, 0.72f, 0.16f, pulse); });
}
void PaintRepeatLine(Canvas& c, int frame) {
  float pulse = frame < 0 ? 0.5f : BeatPulse(frame);
  PaintBand(c, [&](float d) { return BandProfile(d, RepeatColor, 0.55f, 2.0f, 0.35f, pulse); });
}
void PaintRepeatLong(Canvas& c, int frame) {
  float pulse = frame < 0 ? 0.5f : BeatPulse(frame);
  // The long repeat band has its own lighter colour, a fainter body (0.28) and a thinner core than
  // the repeat line.
  Rgba amber = Hex(0xFFC247);
  PaintBand(c, [&](float d) { return BandProfile(d, amber, 0.28f, 0.78f, 0.12f, pulse); });
}
void PaintChainLine(Canvas& c, int frame) {
  float pulse = frame < 0 ? 0.5f : BeatPulse(frame);
  PaintBand(c, [&](float d) { return BandProfile(d, ChainColor, 0.55f, 2.0f, 0.3f, pulse); });
}

// The glow laid over a hold line while it is held; variant 1 and 2 alternate frame by frame.
void PaintHoldFlash(Canvas& c, int variant) {
  // Variant 1 is dimmer with a narrower core. Any value other than 1 gets variant 2's look.
  float strength = variant == 1 ? 0.8f : 1.0f;
  float coreWidth = variant == 1 ? 0.12f : 0.16f;
  PaintBand(c, [&](float d) {
    float glow = std::exp(-std::pow(d / 0.5f, 2.0f)) * 0.7f;
    float core = std::exp(-std::pow(d / coreWidth, 2.0f));
    Rgba col = Mix(Lighten(HoldColor, 0.3f), Rgba{1, 1, 1, 1}, core);
    // A wide soft glow (width 0.5) plus a sharp core that whitens the colour. Both are scaled by
    // strength and faded out over the last tenth toward the edges.
    return WithAlpha(col, Clamp01((glow + core) * strength) * (1 - SmoothStep(0.9f, 1.0f, d)));
  });
}

// Hit flash: a ring bursting out with rays and sparks, frame 0 brightest.
void PaintBurst(Canvas& c, int frame, Rgba color, int rays, float maxRadius, uint32_t seed) {
  float cx = c.width / 2.0f, cy = c.height / 2.0f;
  // Ease goes quadratically from 0 to 1, with most of the growth in the early frames. Fade drops a
  // little faster than linear.
  float t = frame / 15.0f;
  float ease = 1 - (1 - t) * (1 - t);
  float fade = std::pow(1 - t, 1.3f);
  AddGlow(c, cx, cy, 34 * (1 - 0.4f * t), WithAlpha(color, 0.9f * (1 - t)));
  // A white disc covers only the first frames (t < 0.3, so frames 0 to 4), fading from 0.9 to
  // about 0.1 alpha.
  if (t < 0.3f) FillCircle(c, cx, cy, 36 * (1 - t), Rgba{1, 1, 1, 0.9f * (1 - t / 0.3f)});
  AddGlow(c, cx, cy, 16, WithAlpha({1, 1, 1, 1}, (1 - t) * (1 - t)));
  // The ring radius goes from 34 to maxRadius - 6. For a_flash (maxRadius 108 in a 224 cell) that
  // ends at 102, and its outer ring at 104, inside the half cell of 112.
  float r = 34 + (maxRadius - 40) * ease;
  FillRing(c, cx, cy, r + 2, 9 * (1 - t) + 1.5f, WithAlpha(color, 0.6f * fade));
  FillRing(c, cx, cy, r, 5.5f * (1 - t) + 0.8f, WithAlpha(Lighten(color, 0.6f), fade));
  FillRing(c, cx, cy, r * 0.78f, 2.0f * (1 - t) + 0.3f, WithAlpha(color, 0.7f * fade));
  for (int i = 0; i < rays; ++i) {
    float a = (i + 0.5f) * 2 * Pi / rays;
    // Rays are offset by half a spacing and run from 0.55r to 1.12r. The outer end is capped at
    // maxRadius so late frames stay within the flash size.
    float r0 = r * 0.55f, r1 = std::min(r * 1.12f, maxRadius);
    DrawSegment(c, cx + std::cos(a) * r0, cy + std::sin(a) * r0, cx + std::cos(a) * r1,
                cy + std::sin(a) * r1, 2.2f * (1 - t) + 0.3f, WithAlpha(Lighten(color, 0.7f), 0.8f * fade));
  }
  // The generator is rebuilt from the same seed in every frame. Each of the 12 sparks therefore
  // keeps its angle, speed and size from frame to frame and just moves outward, up to maxRadius -
  // 6 for the fastest.
  Rng rng(seed);
  for (int i = 0; i < 12; ++i) {
    float a = rng.Range(0, 2 * Pi);
    float speed = rng.Range(0.5f, 1.0f);
    float size = rng.Range(2.0f, 4.0f);
    float d = 20 + (maxRadius - 26) * speed * ease;
    FillCircle(c, cx + std::cos(a) * d, cy + std::sin(a) * d, size * (1 - t) + 0.3f,
               WithAlpha(Lighten(color, 0.8f), fade));
  }
}

void PaintRepeatStartFlash(Canvas& c, int frame) {
  float cx = c.width / 2.0f, cy = c.height / 2.0f;
  Rgba gold = Hex(0xFFC845);
  for (int wave = 0; wave < 2; ++wave) {
    // Wave 1 starts a quarter of the way in and is stretched so it still ends at frame 15. Frame 3
    // gives a negative t and is skipped, frame 4 gives (0.267 - 0.25) / 0.75 ≈ 0.02, and frame 15
    // gives 1.
    float t = (frame / 15.0f - wave * 0.25f) / (1 - wave * 0.25f);
    if (t < 0) continue;
    float ease = 1 - (1 - t) * (1 - t);
    float fade = std::pow(1 - t, 1.2f);
    // The ring grows from 40 to 116 px, inside the 256 cell's half width of 128.
    float r = 40 + 76 * ease;
    FillRing(c, cx, cy, r, 6 * (1 - t) + 0.8f, WithAlpha(Lighten(gold, 0.4f), fade));
    // A diamond outline follows each ring at 72 % of its radius, thinning as the wave fades.
    float s = r * 0.72f;
    FillShape(c, cx - s - 8, cy - s - 8, cx + s + 8, cy + s + 8,
              [&](float x, float y) {
                return std::fabs(DiamondSdf(x, y, cx, cy, s, 4)) - (2.5f * (1 - t) + 0.4f);
              },
              [&](float, float) { return WithAlpha(gold, 0.7f * fade); });
  }
  float t = frame / 15.0f;
  AddGlow(c, cx, cy, 34 * (1 - 0.5f * t), WithAlpha(Lighten(gold, 0.5f), (1 - t) * (1 - t)));
}

// Loops seamlessly over 16 frames: a star of `points` rays turning by one ray spacing per loop.
void PaintRunningFlash(Canvas& c, int frame, Rgba color, int points, float length) {
  float cx = c.width / 2.0f, cy = c.height / 2.0f;
  // Phase steps by 1/16 and never reaches 1. Frame 16 would turn every ray by exactly one spacing,
  // which looks the same as frame 0, so frame 15 runs smoothly back into frame 0.
  float phase = frame / 16.0f;
  float wobble = std::sin(phase * 2 * Pi);
  AddGlow(c, cx, cy, 24 + 3 * wobble, WithAlpha(Lighten(color, 0.4f), 0.8f));
  AddGlow(c, cx, cy, 9, WithAlpha({1, 1, 1, 1}, 0.9f));
  for (int i = 0; i < points; ++i) {
    float a = (i + phase) * 2 * Pi / points;
    // Ray length swings between 60 % and 100 % of length, twice per loop. Each ray is half a cycle
    // out of step with the previous one, so neighbouring rays pulse alternately.
    float len = length * (0.8f + 0.2f * std::sin((phase * 2 + i * 0.5f) * 2 * Pi));
    FillShape(c, cx - len - 4, cy - len - 4, cx + len + 4, cy + len + 4,
              [&](float x, float y) {
                // The pixel is rotated into the ray's frame, with u along the ray and v across it.
                // Pixels behind the centre (u < 0) get a large distance and stay empty. The width
                // tapers from 4.5 at the centre to 0 at the tip.
                float u = (x - cx) * std::cos(a) + (y - cy) * std::sin(a);
                float v = -(x - cx) * std::sin(a) + (y - cy) * std::cos(a);
                if (u < 0) return 1e3f;
                float width = 4.5f * (1 - u / len);
                return std::max(std::fabs(v) - width, u - len);
              },
              [&](float x, float y) {
                // Colour and opacity depend on distance from the centre: white at the centre, the
                // lightened colour at the ray's length, with alpha falling from 0.95 to about
                // 0.29.
                float u = std::hypot(x - cx, y - cy) / len;
                return WithAlpha(Mix(Rgba{1, 1, 1, 1}, Lighten(color, 0.3f), u), 0.95f * (1 - u * 0.7f));
              });
  }
  FillRing(c, cx, cy, 30 + 5 * wobble, 2.0f, WithAlpha(Lighten(color, 0.5f), 0.55f));
}

void PaintLongStartFlash(Canvas& c, int frame) {
  float cx = c.width / 2.0f, cy = c.height / 2.0f;
  float phase = frame / 16.0f;
  Rgba light = Lighten(HoldColor, 0.55f);
  // The glow alpha and the ring radius (42 to 50) breathe once per loop.
  AddGlow(c, cx, cy, 34, WithAlpha(HoldColor, 0.35f + 0.1f * std::sin(phase * 2 * Pi)));
  FillRing(c, cx, cy, 46 + 4 * std::sin(phase * 2 * Pi), 2.6f, WithAlpha(light, 0.8f));
  for (int i = 0; i < 8; ++i) {
    // Eight dots on a circle of 58 px turn by one spacing (45°) per loop, so the loop closes
    // seamlessly.
    float a = (i + phase) * 2 * Pi / 8;
    float r = 58;
    FillCircle(c, cx + std::cos(a) * r, cy + std::sin(a) * r, 3.4f, WithAlpha({1, 1, 1, 1}, 0.85f));
  }
}

void PaintSweepLine(Canvas& c) {
  float cx = c.width / 2.0f;
  for (int y = 0; y < c.height; ++y) {
    float fy = y + 0.5f;
    // Brightness fades in over the first 16 px and out over the last 16 px.
    float ends = SmoothStep(0, 16, fy) * SmoothStep(0, 16, c.height - fy);
    for (int x = 0; x < c.width; ++x) {
      float dx = x + 0.5f - cx;
      // The core is fully bright within 1.2 px of the centre line and fades to nothing 2.2 px out.
      // The glow (sigma 7) and haze (sigma 20) spread the colour wider.
      float core = Clamp01(2.2f - std::fabs(dx));
      float glow = std::exp(-dx * dx / (2 * 7.0f * 7.0f)) * 0.55f;
      float haze = std::exp(-dx * dx / (2 * 20.0f * 20.0f)) * 0.16f;
      // Both layers go through AddPixel, while the bands and trail use BlendPixel.
      AddPixel(c, x, y, WithAlpha(SweepColor, 1), (glow + haze) * ends);
      AddPixel(c, x, y, Rgba{1, 1, 1, 1}, core * ends);
    }
  }
  // Bright points where the line crosses the row centres, and caps at both ends.
  for (float ry : RowCentresFromSweepTop) {
    // These points lie at RowCentresFromSweepTop, the same heights as the trail's row streaks and
    // the edge warning's chevrons.
    AddGlow(c, cx, ry, 8, WithAlpha(SweepColor, 0.9f));
    FillCircle(c, cx, ry, 4.5f, Rgba{1, 1, 1, 1});
  }
  Rgba cap{1, 1, 1, 0.95f};
  // The top cap is a triangle 20.8 px wide at y = 0, narrowing to a point at y = 13. The bottom
  // cap below is its mirror, pointing up from the bottom edge.
  FillShape(c, cx - 12, 0, cx + 12, 14,
            [&](float x, float y) { return std::max(y - 13, std::fabs(x - cx) - (13 - y) * 0.8f); },
            [&](float, float) { return cap; });
  float h = static_cast<float>(c.height);
  FillShape(c, cx - 12, h - 14, cx + 12, h,
            [&](float x, float y) { return std::max((h - 13) - y, std::fabs(x - cx) - (y - (h - 13)) * 0.8f); },
            [&](float, float) { return cap; });
}

void PaintSweepTrail(Canvas& c) {
  for (int y = 0; y < c.height; ++y) {
    float fy = y + 0.5f;
    // Brightness fades in over the first 24 px and out over the last 24 px.
    float ends = SmoothStep(0, 24, fy) * SmoothStep(0, 24, c.height - fy);
    float rowLight = 0;
    // Gaussian streaks of width 5 at each row centre, added over the four rows.
    for (float ry : RowCentresFromSweepTop) rowLight += std::exp(-std::pow((fy - ry) / 5.0f, 2.0f));
    for (int x = 0; x < c.width; ++x) {
      float u = (x + 0.5f) / c.width;
      // Opacity rises toward the right edge, reaching 0.42 at u = 1. The row streaks add up to
      // 0.25 more, weighted by u cubed, so they show only near that edge.
      float a = (0.42f * std::pow(u, 2.2f) + 0.25f * rowLight * std::pow(u, 3.0f)) * ends;
      BlendPixel(c, x, y, WithAlpha(Mix(Scale(SweepColor, 0.6f), SweepColor, u), a), 1);
    }
  }
}

void PaintEdgeFlash(Canvas& c) {
  float w = static_cast<float>(c.width);
  for (int y = 0; y < c.height; ++y) {
    float fy = y + 0.5f;
    float ends = SmoothStep(0, 20, fy) * SmoothStep(0, 20, c.height - fy);
    for (int x = 0; x < c.width; ++x) {
      float u = (x + 0.5f) / w;
      // Opacity runs from 0.08 at the left to 0.88 at the right. The colour moves toward the
      // second hue with u cubed, so mostly in the last third.
      float a = (0.08f + 0.8f * std::pow(u, 1.6f)) * ends;
      BlendPixel(c, x, y, WithAlpha(Mix(WarnColor, Hex(0xFFB04A), std::pow(u, 3.0f)), a), 1);
    }
  }
  // Chevrons pointing into the screen (this picture stands at the right edge; the left one is
  // its mirror image).
  for (int i = 0; i < 4; ++i) {
    // Each chevron sits at a row centre. Its arms open to the right of its tip, so it points left,
    // away from the right edge.
    float cy = RowCentresFromSweepTop[i];
    for (float dx : {0.0f, 14.0f}) {
      float tipX = 18 + dx;
      // There are two nested chevrons per row, with tips at x 18 and 32. The outer one is fainter:
      // 0.9 - 14 * 0.025 = 0.55 alpha.
      Rgba col{1, 1, 1, 0.9f - dx * 0.025f};
      DrawSegment(c, tipX + 12, cy - 16, tipX, cy, 3.2f, col);
      DrawSegment(c, tipX, cy, tipX + 12, cy + 16, 3.2f, col);
    }
  }
}

// Bold caption or digits with a warm gradient, a dark outline and a soft glow, into a cell of
// w x h, centred.
Canvas ComboText(TTF_Font* font, const std::string& text, int w, int h) {
  // The glyph mask is drawn three times: a wide blurred glow, a lightly blurred outline boosted to
  // near solid, and the sharp text. They are drawn in that order, so each covers the one before.
  Canvas mask = TextMask(font, text);
  // The mask is centred by integer division. A leftover odd pixel goes to the right or bottom.
  int x = (w - mask.width) / 2;
  int y = (h - mask.height) / 2;
  Canvas placed = Placed(mask, w, h, x, y);
  Canvas outline = placed;
  BoxBlur(outline, 2, 2);
  AmplifyAlpha(outline, 3);
  Canvas cell(w, h);
  Canvas glow = placed;
  BoxBlur(glow, 5, 3);
  DrawMask(cell, glow, 0, 0, [&](float, float) { return WithAlpha(Hex(0xFF8A2A), 0.9f); });
  DrawMask(cell, outline, 0, 0, [&](float, float) { return Rgba{0.12f, 0.05f, 0.0f, 1}; });
  DrawMask(cell, placed, 0, 0, [&](float, float py) {
    // The pixel's row is taken relative to the glyph's top. The gradient runs from the first
    // colour at 20 % of the glyph height to the second at 80 %, and is flat above and below that
    // range.
    float u = Clamp01((py - y - mask.height * 0.2f) / (mask.height * 0.6f));
    return Mix(Hex(0xFFF6C8), Hex(0xFFA928), u);
  });
  return cell;
}

}  // namespace

// Exits with 2 on wrong usage, 1 if startup or the font fails or any picture fails to save, and 0
// otherwise.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_skin <graphic folder>\n");
    return 2;
  }
  OutputFolder = argv[1];
  // Libraries must be started before any picture is painted or saved.
  if (!StartRasterLibraries()) return 1;

  // Most elements get an animated sheet (prefix a_) and a static picture painted at frame -1.
  Save(Sheet(NoteCell, NoteCell, PaintNormalNote), "a_note_1_normal.png");
  Save(Single(NoteCell, NoteCell, PaintNormalNote, -1), "note_1_normal.png");
  Save(Sheet(NoteCell, NoteCell, PaintHoldNote), "a_note_2_hold.png");
  Save(Single(NoteCell, NoteCell, PaintHoldNote, -1), "note_2_hold.png");
  // Line cells are narrow (32 px) because the viewer stretches them along the line.
  Save(Sheet(32, 40, PaintHoldLine), "a_note_2_holdline.png");
  Save(Single(32, 40, PaintHoldLine, -1), "note_2_holdline.png");
  // These two are single pictures, the variants that alternate while a hold line is held.
  Save(Single(64, 56, PaintHoldFlash, 1), "flash_longline_1.png");
  Save(Single(64, 56, PaintHoldFlash, 2), "flash_longline_2.png");
  Save(Sheet(NoteCell, NoteCell, PaintRepeatStart), "a_note_3_repeatstart.png");
  Save(Sheet(NoteCell, NoteCell, PaintRepeatNote), "a_note_3_repeat.png");
  Save(Single(NoteCell, NoteCell, PaintRepeatNote, -1), "note_3_repeat.png");
  Save(Sheet(32, 16, PaintRepeatLine), "a_note_3_repeatline.png");
  Save(Single(32, 16, PaintRepeatLine, -1), "note_3_repeatline.png");
  Save(Sheet(32, 56, PaintRepeatLong), "a_note_3_repeatlong.png");
  Save(Single(32, 56, PaintRepeatLong, -1), "note_3_repeatlong.png");
  Save(Sheet(NoteCell, NoteCell, PaintChainStart), "a_note_4_chainstart.png");
  Save(Single(NoteCell, NoteCell, PaintChainStart, -1), "note_4_chainstart.png");
  Save(Sheet(NoteCell, NoteCell, PaintChainNode), "a_note_4_chain.png");
  Save(Sheet(32, 20, PaintChainLine), "a_note_4_chainline.png");

  // Each hit flash uses its own seed, so the spark patterns differ between flash types.
  Save(Sheet(224, 224, [](Canvas& c, int f) { PaintBurst(c, f, NormalColor, 8, 108, 11); }),
       "a_flash.png");
  Save(Sheet(224, 224, [](Canvas& c, int f) { PaintBurst(c, f, RepeatColor, 6, 104, 23); }),
       "a_flash_repeat.png");
  Save(Sheet(256, 256, PaintRepeatStartFlash), "a_flash_repeatstart.png");
  Save(Sheet(192, 192, [](Canvas& c, int f) { PaintRunningFlash(c, f, Hex(0xFFE27A), 4, 84); }),
       "a_flash_long.png");
  Save(Sheet(160, 160, PaintLongStartFlash), "a_flash_longstart.png");
  Save(Sheet(192, 192, [](Canvas& c, int f) { PaintRunningFlash(c, f, DragColor, 6, 80); }),
       "a_flash_draglong.png");

  // The sweep line, trail and edge warning are still pictures, all SweepHeight high, so they line
  // up with the four rows of a half.
  Canvas line(96, SweepHeight);
  PaintSweepLine(line);
  Save(line, "line.png");
  Canvas trail(320, SweepHeight);
  PaintSweepTrail(trail);
  Save(trail, "linegraph.png");
  Canvas edge(64, SweepHeight);
  PaintEdgeFlash(edge);
  Save(edge, "edgeflash.png");

  // If the font fails, the run stops with 1 after all the pictures above have already been
  // written.
  TTF_Font* bold = OpenMatchedFont("Noto Sans CJK JP:weight=bold", 50);
  if (!bold) return 1;
  Save(ComboText(bold, "COMBO", 200, 64), "max_font.png");
  // Cells just wider than a digit with its glow, so a combo reads as one number.
  constexpr int DigitCellWidth = 36;
  // The digit strip is 360 x 64, with digit d at x = d * 36.
  Canvas digits(10 * DigitCellWidth, 64);
  for (int d = 0; d < 10; ++d) {
    // Each digit is rendered and centred in its own cell before being composited into the strip.
    Composite(digits, ComboText(bold, std::string(1, static_cast<char>('0' + d)), DigitCellWidth, 64),
              d * DigitCellWidth, 0);
  }
  Save(digits, "max_number.png");
  // The font is closed before the TTF library is shut down.
  TTF_CloseFont(bold);
  TTF_Quit();
  return Failures == 0 ? 0 : 1;
}
