// Drawing on real pixels: stretched and corner draws, mirroring, the transparency flag, blend
// alpha, straight trapezoids, boxes, filtering, extreme coordinates and the front buffer.
#include <climits>
#include <cmath>

#include "platform/sdl/graphics_internal.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/support/case_name.h"

namespace {

constexpr Uint32 TopLeftColor = 0xFFFF0000;
constexpr Uint32 TopRightColor = 0xFF00FF00;
constexpr Uint32 BottomRightColor = 0xFF0000FF;
constexpr Uint32 BottomLeftColor = 0xFFFFFF00;

// 2 x 2 image, one colour per quadrant.
std::string QuadrantPng(const TempFolder& folder) {
  std::string path = folder.File("quadrants.png");
  WritePng(path, 2, 2, [](int x, int y) {
    if (y == 0) return x == 0 ? TopLeftColor : TopRightColor;
    return x == 0 ? BottomLeftColor : BottomRightColor;
  });
  return path;
}

struct QuadrantCase {
  const char* name;
  bool corners;  // corner draw, else stretched
  int points[8];  // stretched: x1 y1 x2 y2; corners: top-left, top-right, bottom-right, bottom-left
  Uint32 seen[4];  // colour seen at the screen's top-left, top-right, bottom-right, bottom-left
};

class QuadrantDraws : public GraphicsTest, public ::testing::WithParamInterface<QuadrantCase> {};

TEST_P(QuadrantDraws, ImageLandsOrientedAsTheCornersSay) {
  const QuadrantCase& c = GetParam();
  int graph = LoadGraph(QuadrantPng(folder));
  ASSERT_NE(graph, -1);
  const int* p = c.points;
  if (c.corners)
    DrawGraphCorners(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], graph, 1);
  else
    DrawGraphStretched(p[0], p[1], p[2], p[3], graph, 1);
  std::vector<Uint32> pixels = ReadTarget();
  // The drawn square is 20..220; probe each quadrant's middle.
  EXPECT_TRUE(ColorNear(At(pixels, 70, 70), c.seen[0], 0)) << "top-left";
  EXPECT_TRUE(ColorNear(At(pixels, 170, 70), c.seen[1], 0)) << "top-right";
  EXPECT_TRUE(ColorNear(At(pixels, 170, 170), c.seen[2], 0)) << "bottom-right";
  EXPECT_TRUE(ColorNear(At(pixels, 70, 170), c.seen[3], 0)) << "bottom-left";
  // End exclusive: the last row and column drawn are 219, 220 stays black.
  EXPECT_NE(At(pixels, 219, 219) & 0xFFFFFF, 0u);
  EXPECT_EQ(At(pixels, 220, 120) & 0xFFFFFF, 0u);
  EXPECT_EQ(At(pixels, 120, 220) & 0xFFFFFF, 0u);
  EXPECT_EQ(At(pixels, 19, 120) & 0xFFFFFF, 0u);
}

constexpr Uint32 TL = TopLeftColor, TR = TopRightColor, BR = BottomRightColor,
                 BL = BottomLeftColor;
INSTANTIATE_TEST_SUITE_P(
    Orientations, QuadrantDraws,
    ::testing::Values(
        QuadrantCase{"stretched", false, {20, 20, 220, 220}, {TL, TR, BR, BL}},
        QuadrantCase{"stretched_reversed_x", false, {220, 20, 20, 220}, {TR, TL, BL, BR}},
        QuadrantCase{"corners", true, {20, 20, 220, 20, 220, 220, 20, 220}, {TL, TR, BR, BL}},
        QuadrantCase{"corners_mirrored", true, {220, 20, 20, 20, 20, 220, 220, 220},
                     {TR, TL, BL, BR}},
        QuadrantCase{"corners_flipped", true, {20, 220, 220, 220, 220, 20, 20, 20},
                     {BL, BR, TR, TL}},
        QuadrantCase{"corners_turned", true, {220, 220, 20, 220, 20, 20, 220, 20},
                     {BR, BL, TL, TR}},
        QuadrantCase{"corners_quarter_turn", true, {220, 20, 220, 220, 20, 220, 20, 20},
                     {BL, TL, TR, BR}}),
    test_support::CaseName());

// An image whose left half is red at alpha 128 and whose right half is green at alpha 0,
// drawn over blue.
class TransparencyFlag : public GraphicsTest {
 protected:
  int LoadHalfTransparent() {
    std::string path = folder.File("half.png");
    EXPECT_TRUE(WritePng(path, 16, 16, [](int x, int) {
      return x < 8 ? 0x80FF0000u : 0x0000FF00u;
    }));
    return LoadGraph(path);
  }
};

TEST_F(TransparencyFlag, OnUsesTheImageAlphaOffDrawsOpaque) {
  int graph = LoadHalfTransparent();
  ASSERT_NE(graph, -1);
  for (int transparent : {1, 0}) {
    for (bool corners : {false, true}) {
      SCOPED_TRACE(testing::Message() << "transparent " << transparent << " corners " << corners);
      DrawFilledBox(0, 0, 256, 256, 0x0000FF);
      if (corners)
        DrawGraphCorners(0, 0, 160, 0, 160, 160, 0, 160, graph, transparent);
      else
        DrawGraphStretched(0, 0, 160, 160, graph, transparent);
      std::vector<Uint32> pixels = ReadTarget();
      if (transparent) {
        EXPECT_TRUE(ColorNear(At(pixels, 40, 80), 0x80007F, 3));
        EXPECT_TRUE(ColorNear(At(pixels, 120, 80), 0x0000FF, 0));
      } else {
        EXPECT_TRUE(ColorNear(At(pixels, 40, 80), 0xFF0000, 0));
        EXPECT_TRUE(ColorNear(At(pixels, 120, 80), 0x00FF00, 0));
      }
      EXPECT_TRUE(ColorNear(At(pixels, 200, 80), 0x0000FF, 0));
    }
  }
}

// Blend alpha with the transparency flag off still blends, ignoring the image's alpha.
// Needs a renderer with custom blend modes; the software renderer uses the image alpha too.
TEST_F(TransparencyFlag, OffUnderBlendAlphaIgnoresTheImageAlpha) {
  if (!CustomBlendAvailable()) GTEST_SKIP() << "renderer without custom blend modes";
  int graph = LoadHalfTransparent();
  ASSERT_NE(graph, -1);
  for (bool corners : {false, true}) {
    SCOPED_TRACE(corners ? "corners" : "stretched");
    SetDrawBlendMode(BlendNone, 255);
    DrawFilledBox(0, 0, 256, 256, 0x0000FF);
    SetDrawBlendMode(BlendAlpha, 64);
    if (corners)
      DrawGraphCorners(0, 0, 160, 0, 160, 160, 0, 160, graph, 0);
    else
      DrawGraphStretched(0, 0, 160, 160, graph, 0);
    SetDrawBlendMode(BlendNone, 255);
    std::vector<Uint32> pixels = ReadTarget();
    EXPECT_TRUE(ColorNear(At(pixels, 40, 80), 0x4000BF, 3));
    EXPECT_TRUE(ColorNear(At(pixels, 120, 80), 0x0040BF, 3));
    EXPECT_TRUE(ColorNear(At(pixels, 200, 80), 0x0000FF, 0));
  }
}

struct BlendCase {
  const char* name;
  int mode;
  int alpha;
  Uint32 imageAlpha;
};

class BlendAlphaDraws : public GraphicsTest, public ::testing::WithParamInterface<BlendCase> {};

// Red drawn over blue: the red share is image alpha x blend alpha.
TEST_P(BlendAlphaDraws, StretchedCornersAndBoxesMixByAlpha) {
  const BlendCase& c = GetParam();
  std::string path = SolidPng("red.png", 8, 8, (c.imageAlpha << 24) | 0xFF0000);
  int graph = LoadGraph(path);
  ASSERT_NE(graph, -1);
  int blend = c.mode == BlendAlpha ? std::clamp(c.alpha, 0, 255) : 255;
  int share = static_cast<int>(std::lround(c.imageAlpha * blend / 255.0));
  Uint32 mixed = static_cast<Uint32>(share) << 16 | static_cast<Uint32>(255 - share);
  int boxShare = blend;
  Uint32 boxMixed = static_cast<Uint32>(boxShare) << 16 | static_cast<Uint32>(255 - boxShare);

  DrawFilledBox(0, 0, 256, 256, 0x0000FF);
  SetDrawBlendMode(c.mode, c.alpha);
  DrawGraphStretched(0, 0, 80, 80, graph, 1);
  DrawGraphCorners(90, 0, 170, 0, 170, 80, 90, 80, graph, 1);
  DrawGraphCorners(0, 100, 80, 100, 60, 180, 20, 180, graph, 1);  // a trapezoid
  DrawFilledBox(180, 0, 256, 80, 0xFF0000);
  SetDrawBlendMode(BlendNone, 255);
  std::vector<Uint32> pixels = ReadTarget();
  EXPECT_TRUE(ColorNear(At(pixels, 40, 40), mixed, 4)) << "stretched";
  EXPECT_TRUE(ColorNear(At(pixels, 130, 40), mixed, 4)) << "corners";
  EXPECT_TRUE(ColorNear(At(pixels, 40, 140), mixed, 4)) << "trapezoid";
  EXPECT_TRUE(ColorNear(At(pixels, 220, 40), boxMixed, 4)) << "box";
  EXPECT_TRUE(ColorNear(At(pixels, 40, 220), 0x0000FF, 0)) << "untouched";
}

INSTANTIATE_TEST_SUITE_P(Alphas, BlendAlphaDraws,
                         ::testing::Values(BlendCase{"NoBlend", BlendNone, 255, 255},
                                           BlendCase{"NoBlendIgnoresAlpha", BlendNone, 10, 255},
                                           BlendCase{"FullAlpha", BlendAlpha, 255, 255},
                                           BlendCase{"HalfAlpha", BlendAlpha, 128, 255},
                                           BlendCase{"QuarterAlpha", BlendAlpha, 64, 255},
                                           BlendCase{"ZeroAlpha", BlendAlpha, 0, 255},
                                           BlendCase{"AlphaAboveHeldAt255", BlendAlpha, 300, 255},
                                           BlendCase{"AlphaBelowHeldAt0", BlendAlpha, -5, 255},
                                           BlendCase{"HalfAlphaOnHalfClearImage", BlendAlpha, 128, 128},
                                           BlendCase{"NoBlendOnHalfClearImage", BlendNone, 255, 128},
                                           BlendCase{"UnknownModeIsNone", 7, 64, 255}),
                         test_support::CaseName());

// A vertical line a quarter across the image and a horizontal line half-way down, mapped onto
// a trapezoid: both stay straight lines between the matching points of opposite edges.
TEST_F(GraphicsTest, TrapezoidKeepsStraightLines) {
  std::string path = folder.File("grid.png");
  ASSERT_TRUE(WritePng(path, 64, 64, [](int x, int y) {
    if (x == 16) return 0xFFFF0000u;
    if (y == 32) return 0xFF00FF00u;
    return 0xFFFFFFFFu;
  }));
  int graph = LoadGraph(path);
  ASSERT_NE(graph, -1);
  const double topY = 32, bottomY = 224, topLeft = 96, topRight = 160, bottomLeft = 16,
               bottomRight = 240;
  DrawGraphCorners(96, 32, 160, 32, 240, 224, 16, 224, graph, 1);
  std::vector<Uint32> pixels = ReadTarget();
  // Per row: the red line's centre, where the bilinear map puts it, and the lit edges.
  std::vector<double> rows, found, offsets;
  double worstEdge = 0;
  for (int y = 40; y <= 216; ++y) {
    if (std::abs(y - 128) <= 3) continue;  // where the horizontal line crosses
    double t = (y + 0.5 - topY) / (bottomY - topY);
    double left = topLeft + (bottomLeft - topLeft) * t;
    double right = topRight + (bottomRight - topRight) * t;
    double expectedLine = left + (right - left) * (16.5 / 64);
    double sum = 0;
    int count = 0, firstLit = -1, lastLit = -1;
    for (int x = 0; x < TestScreenWidth; ++x) {
      Uint32 p = At(pixels, x, y);
      if (p & 0xFFFFFF) {
        if (firstLit < 0) firstLit = x;
        lastLit = x;
      }
      if (Red(p) > 200 && Green(p) < 60) {
        sum += x + 0.5;
        ++count;
      }
    }
    ASSERT_GT(count, 0) << "row " << y;
    rows.push_back(y + 0.5);
    found.push_back(sum / count);
    offsets.push_back(sum / count - expectedLine);
    worstEdge = std::max({worstEdge, std::abs(firstLit - left), std::abs(lastLit + 1 - right)});
  }
  // Straight: the centres lie on one line (a diagonal seam would put a kink of ~30 pixels in
  // it). Placed: within a texel (3.5 pixels at the bottom) of where the map says; renderers
  // differ in where they sample a texel.
  double n = static_cast<double>(rows.size()), sy = 0, sx = 0, syy = 0, syx = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    sy += rows[i];
    sx += found[i];
    syy += rows[i] * rows[i];
    syx += rows[i] * found[i];
  }
  double slope = (n * syx - sy * sx) / (n * syy - sy * sy);
  double intercept = (sx - slope * sy) / n;
  double worstResidual = 0, worstOffset = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    worstResidual = std::max(worstResidual, std::abs(found[i] - (intercept + slope * rows[i])));
    worstOffset = std::max(worstOffset, std::abs(offsets[i]));
  }
  EXPECT_LT(worstResidual, 1.0);
  EXPECT_LT(worstOffset, 2.5);
  EXPECT_LT(worstEdge, 2.0);
  // The horizontal line lies on the row half-way down, across the whole width.
  int greenRows = 0;
  for (int y = 120; y <= 136; ++y) greenRows += Green(At(pixels, 128, y)) > 200 && Red(At(pixels, 128, y)) < 60;
  EXPECT_GE(greenRows, 1);
  for (int x : {80, 128, 180})
    EXPECT_GT(Green(At(pixels, x, 128)) + Green(At(pixels, x, 127)) + Green(At(pixels, x, 129)), 200u);
}

TEST_F(GraphicsTest, BilinearFilteringBlendsNeighbours) {
  std::string path = folder.File("edge.png");
  ASSERT_TRUE(WritePng(path, 2, 1, [](int x, int) { return x == 0 ? 0xFF000000u : 0xFFFFFFFFu; }));
  int graph = LoadGraph(path);
  ASSERT_NE(graph, -1);
  DrawGraphStretched(0, 0, 256, 8, graph, 1);
  std::vector<Uint32> nearest = ReadTarget();
  SetBilinearDrawing(1);
  DrawGraphStretched(0, 8, 256, 16, graph, 1);
  DrawGraphCorners(0, 16, 256, 16, 256, 24, 0, 24, graph, 1);
  SetBilinearDrawing(0);
  DrawGraphStretched(0, 24, 256, 32, graph, 1);
  std::vector<Uint32> pixels = ReadTarget();
  EXPECT_EQ(Red(At(nearest, 120, 4)), 0u);
  EXPECT_EQ(Red(At(nearest, 136, 4)), 255u);
  for (int y : {12, 20}) {
    EXPECT_GT(Red(At(pixels, 120, y)), 60u) << y;
    EXPECT_LT(Red(At(pixels, 120, y)), 128u) << y;
    EXPECT_GT(Red(At(pixels, 136, y)), 128u) << y;
    EXPECT_LT(Red(At(pixels, 136, y)), 195u) << y;
  }
  EXPECT_EQ(Red(At(pixels, 120, 28)), 0u);
  EXPECT_EQ(Red(At(pixels, 136, 28)), 255u);
}

TEST_F(GraphicsTest, ExtremeCoordinatesAreSafe) {
  int graph = LoadGraph(SolidPng("green.png", 4, 4, 0xFF00FF00));
  ASSERT_NE(graph, -1);
  DrawGraphStretched(INT_MIN, INT_MIN, INT_MAX, INT_MAX, graph, 1);
  std::vector<Uint32> pixels = ReadTarget();
  EXPECT_TRUE(ColorNear(At(pixels, 0, 0), 0x00FF00, 0));
  EXPECT_TRUE(ColorNear(At(pixels, 255, 255), 0x00FF00, 0));
  // Draws that must not crash; the box then covers whatever they drew.
  DrawGraphStretched(-100000, 0, 100000 + 256, 256, graph, 1);
  DrawGraphStretched(INT_MAX, 0, INT_MAX - 1, 10, graph, 1);
  DrawGraphStretched(5, 5, 5, 100, graph, 1);  // no width
  DrawGraphCorners(INT_MIN, 0, INT_MAX, 0, INT_MAX, 10, INT_MIN, 10, graph, 1);
  DrawGraphCorners(0, 0, 0, 0, 0, 0, 0, 0, graph, 1);
  DrawGraphCorners(0, 0, 100, 100, 0, 100, 100, 0, graph, 1);  // crossed
  DrawFilledBox(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0xFF0000);
  DrawFilledBox(INT_MAX, INT_MAX, INT_MAX, INT_MAX, 0x0000FF);
  pixels = ReadTarget();
  EXPECT_TRUE(ColorNear(At(pixels, 128, 128), 0xFF0000, 0));
  EXPECT_TRUE(ColorNear(At(pixels, 255, 255), 0xFF0000, 0));
}

// A 16-texel strip stretched partly off screen: every visible pixel shows the texel the full
// rectangle puts there.
TEST_F(GraphicsTest, PartlyOffScreenDrawsKeepTexelsInPlace) {
  std::string path = folder.File("strip.png");
  ASSERT_TRUE(WritePng(path, 16, 1, [](int x, int) { return 0xFF000000u | (x * 16u) << 16; }));
  int graph = LoadGraph(path);
  ASSERT_NE(graph, -1);
  const int spans[][2] = {{-120, 136}, {136, -120}, {100, 420}, {420, 100},
                          {-1000000, 1000000}, {-1000000, 300}, {INT_MIN, INT_MAX}};
  for (const auto& span : spans) {
    SCOPED_TRACE(testing::Message() << span[0] << " to " << span[1]);
    ClearDrawScreen();
    DrawGraphStretched(span[0], 10, span[1], 20, graph, 1);
    std::vector<Uint32> pixels = ReadTarget();
    double perTexel = (static_cast<double>(span[1]) - span[0]) / 16;
    int wrong = 0;
    for (int x = 0; x < TestScreenWidth; ++x) {
      double t = (x + 0.5 - span[0]) / perTexel;
      if (t < 0 || t >= 16) {
        if (Red(At(pixels, x, 15)) != 0 || Blue(At(pixels, x, 15)) != 0) ++wrong;
        continue;
      }
      if (std::abs(t - std::round(t)) < 0.01) continue;  // on a texel edge
      unsigned texel = static_cast<unsigned>(t);
      if (Red(At(pixels, x, 15)) != texel * 16 && wrong++ < 3)
        ADD_FAILURE() << "x " << x << " red " << Red(At(pixels, x, 15)) << " texel " << texel;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(At(pixels, 128, 9) & 0xFFFFFF, 0u);
    EXPECT_EQ(At(pixels, 128, 20) & 0xFFFFFF, 0u);
  }
}

TEST_F(GraphicsTest, BoxesTakeCornersInAnyOrderAndClearBlacksOut) {
  DrawFilledBox(100, 90, 20, 10, 0x123456);
  std::vector<Uint32> pixels = ReadTarget();
  EXPECT_TRUE(ColorNear(At(pixels, 20, 10), 0x123456, 0));
  EXPECT_TRUE(ColorNear(At(pixels, 99, 89), 0x123456, 0));
  EXPECT_TRUE(ColorNear(At(pixels, 100, 50), 0, 0));
  EXPECT_TRUE(ColorNear(At(pixels, 50, 90), 0, 0));
  ClearDrawScreen();
  pixels = ReadTarget();
  EXPECT_TRUE(ColorNear(At(pixels, 50, 50), 0, 0));
}

TEST_F(GraphicsTest, FrontBufferHoldsTheLastPresentedFrame) {
  DrawFilledBox(0, 0, 256, 256, 0xFF0000);
  PresentScreen();
  ClearDrawScreen();
  DrawFilledBox(0, 0, 256, 256, 0x00FF00);
  SetDrawTarget(DrawTargetFront);
  EXPECT_TRUE(ColorNear(At(ReadTarget(), 10, 10), 0xFF0000, 0));
  SetDrawTarget(DrawTargetBack);
  EXPECT_TRUE(ColorNear(At(ReadTarget(), 10, 10), 0x00FF00, 0));
  PresentScreen();
  SetDrawTarget(DrawTargetFront);
  EXPECT_TRUE(ColorNear(At(ReadTarget(), 10, 10), 0x00FF00, 0));
  // Presenting while the front buffer is the target still shows the back buffer's frame and
  // keeps drawing on the (new) front buffer.
  SetDrawTarget(DrawTargetBack);
  DrawFilledBox(0, 0, 256, 256, 0x0000FF);
  SetDrawTarget(DrawTargetFront);
  PresentScreen();
  EXPECT_TRUE(ColorNear(At(ReadTarget(), 10, 10), 0x0000FF, 0));
  SetDrawTarget(99);  // anything else means the back buffer
  DrawFilledBox(0, 0, 10, 10, 0xFFFFFF);
  SetDrawTarget(DrawTargetFront);
  EXPECT_TRUE(ColorNear(At(ReadTarget(), 5, 5), 0x0000FF, 0));
}

}  // namespace
