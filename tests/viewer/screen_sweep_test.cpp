// Sweep lines, trails and the edge warnings of the viewer screen.
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "screen_fixture.h"

namespace {

// Each helper filters the recorded calls down to one kind of draw and renders it as an "op args
// |path" string, so expectations are plain string vectors.
class ScreenSweepTest : public ViewerFixture {
 protected:
  // Calls that draw line.png or linegraph.png.
  std::vector<std::string> SweepDraws() {
    std::vector<std::string> out;
    for (const RecordedCall& call : RecordedCalls())
      if (call.text == "_graphic/line.png" || call.text == "_graphic/linegraph.png")
        out.push_back(Describe(call));
    return out;
  }

  // Blend mode changes and edgeflash.png draws of one playing frame with the upper line at x.
  std::vector<std::string> WarningFrame(double scale, double x) {
    ClearRecordedCalls();
    Playing = 1;
    MusicStarted = 1;
    PlayHeader.measureScale = scale;
    // Only the upper sweep position is set; the edge warnings follow SweepX1 alone.
    SweepX1 = x;
    DrawScreenFrame();
    std::vector<std::string> out;
    for (const RecordedCall& call : RecordedCalls())
      if (call.op == "SetDrawBlendMode" || call.text == "_graphic/edgeflash.png") out.push_back(Describe(call));
    return out;
  }

  // The left warning is drawn from its corners with x running from 60 back to 0, so the image
  // appears mirrored at the left edge, y 135 to 335.
  std::string Left() {
    return "DrawGraphCorners 60 135 0 135 0 335 60 335 " + std::to_string(EdgeFlashImage.handle) +
           " 1 |_graphic/edgeflash.png";
  }
  // The right warning is drawn unmirrored at the right edge, x 900 to 960, y 384 to 584.
  std::string Right() {
    return "DrawGraphStretched 900 384 960 584 " + std::to_string(EdgeFlashImage.handle) +
           " 1 |_graphic/edgeflash.png";
  }
  // Mode 1 carries the pulse alpha; mode 0 at 255 resets blending and closes every playing frame.
  static std::string Alpha(int alpha) { return "SetDrawBlendMode 1 " + std::to_string(alpha); }
  static std::string NoBlend() { return "SetDrawBlendMode 0 255"; }
};

TEST_F(ScreenSweepTest, LinesAndTrailsFollowTheSweepPositions) {
  SweepX1 = 500.0;
  SweepX2 = 1000.0;
  DrawScreenFrame();
  const std::string line = std::to_string(LineImage.handle), trail = std::to_string(LineGraphImage.handle);
  // Sweep positions are halved on screen: 500 puts the upper line at x 250 and 1000 puts the lower
  // one at x 500, each 3 wide. Each trail is 150 wide. The upper trail runs from 101 to 251, left
  // of its line. The lower trail is mirrored from 651 back to 501, right of its line. Both trails
  // are drawn before both lines.
  EXPECT_EQ(SweepDraws(), (std::vector<std::string>{
                              "DrawGraphStretched 101 135 251 340 " + trail + " 1 |_graphic/linegraph.png",
                              "DrawGraphCorners 651 384 501 384 501 584 651 584 " + trail +
                                  " 1 |_graphic/linegraph.png",
                              "DrawGraphStretched 250 135 253 335 " + line + " 1 |_graphic/line.png",
                              "DrawGraphStretched 500 384 503 584 " + line + " 1 |_graphic/line.png",
                          }));
}

TEST_F(ScreenSweepTest, TrailsOnlyWhileLineGraphIsEnabled) {
  LineGraphEnabled = 0;
  DrawScreenFrame();
  std::vector<std::string> draws = SweepDraws();
  // Only the two line draws remain, one per sweep.
  ASSERT_EQ(draws.size(), 2u);
  for (const std::string& draw : draws) EXPECT_NE(draw.find("|_graphic/line.png"), std::string::npos);
}

TEST_F(ScreenSweepTest, UnrepresentableSweepPositionsSaturate) {
  SweepX1 = std::numeric_limits<double>::quiet_NaN();
  SweepX2 = 1e300;
  LineGraphEnabled = 0;
  DrawScreenFrame();
  const std::string line = std::to_string(LineImage.handle);
  // The positions are clamped: NaN to 0 and 1e300 to 2147483647.
  EXPECT_EQ(SweepDraws(), (std::vector<std::string>{
                              "DrawGraphStretched 0 135 0 335 " + line + " 1 |_graphic/line.png",
                              "DrawGraphStretched 2147483647 384 2147483647 584 " + line +
                                  " 1 |_graphic/line.png",
                          }));
}

TEST_F(ScreenSweepTest, EdgeWarningsPulseOverTheLastThreeBeats) {
  struct Case {
    double scale;
    double x;
    int left;   // alpha, -1 when not drawn
    int right;  // alpha, -1 when not drawn
  };
  // A beat is 360 / measureScale ticks, and each range spans three beats; the left range ends at 0
  // and the right one at 1353. Alpha falls from 255 at a beat start toward 0 just before the next
  // beat, with beats counted from the range start and the result truncated. At scale 1, x = -960
  // is 120 ticks into the beat that starts at -1080, so 255 x 240 / 360 = 170. At 0.5, a beat is
  // 720 and the right range starts at 1353 - 2160 = -807, so -500 gets 255 x 413 / 720 = 146.
  const Case cases[] = {
      // measureScale 1: left from -1080 (only -960 is reached) to 0, right from 273 to 1353.
      {1.0, -960, 170, -1}, {1.0, -721, 0, -1},  {1.0, -720, 255, -1}, {1.0, -1, 0, -1},
      {1.0, 0, 255, -1},    {1.0, 0.5, -1, -1},  {1.0, 272.9, -1, -1}, {1.0, 273, -1, 255},
      {1.0, 274, -1, 254},  {1.0, 632, -1, 0},   {1.0, 633, -1, 255},  {1.0, 1353, -1, 255},
      {1.0, 1353.5, -1, -1}, {1.0, 100, -1, -1},
      // measureScale 2: a beat is 180 scroll ticks.
      {2.0, -540, 255, -1}, {2.0, -361, 1, -1}, {2.0, -360, 255, -1}, {2.0, -541, -1, -1},
      // Below about 0.8 both ranges overlap.
      {0.5, -500, 177, 146},
      // 360: one tick per beat, always opaque.
      {360.0, -2, 255, -1}, {360.0, 1350, -1, 255},
  };
  for (const Case& c : cases) {
    std::vector<std::string> expected;
    // Expected order: the left pair, then the right pair, then the single reset.
    if (c.left >= 0) {
      expected.push_back(Alpha(c.left));
      expected.push_back(Left());
    }
    if (c.right >= 0) {
      expected.push_back(Alpha(c.right));
      expected.push_back(Right());
    }
    expected.push_back(NoBlend());
    EXPECT_EQ(WarningFrame(c.scale, c.x), expected) << "scale " << c.scale << " x " << c.x;
  }
}

TEST_F(ScreenSweepTest, NoEdgeWarningWithoutADivisibleBeat) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double scale;
    double x;
  };
  // Each case leaves no usable beat or position. The cases are zero, negative or NaN scales; 400
  // and 361, where a beat is under one tick; 1e-308, where 360 / scale is beyond the double range;
  // and NaN, infinite or far-off positions. The frame still ends with the reset.
  for (const Case& c : {Case{0.0, -1}, Case{0.0, 0}, Case{-1.0, 0}, Case{-1.0, 1353}, Case{400.0, 0},
                        Case{361.0, 1353}, Case{nan, 0}, Case{1e-308, 0}, Case{1.0, nan},
                        Case{1.0, -1e300}, Case{1.0, std::numeric_limits<double>::infinity()}}) {
    EXPECT_EQ(WarningFrame(c.scale, c.x), (std::vector<std::string>{NoBlend()}))
        << "scale " << c.scale << " x " << c.x;
  }
}

TEST_F(ScreenSweepTest, TinyScaleKeepsAlphaInRange) {
  // Both ranges span almost the whole number line; k is far beyond the int range.
  std::vector<std::string> calls = WarningFrame(1e-300, 0.0);
  // The five calls are: left alpha, left draw, right alpha, right draw, reset.
  ASSERT_EQ(calls.size(), 5u);
  // The exact alpha depends on rounding at this scale, so only its range, 0 to 255, is checked.
  for (int i : {0, 2}) {
    ASSERT_EQ(calls[i].rfind("SetDrawBlendMode 1 ", 0), 0u) << calls[i];
    int alpha = std::stoi(calls[i].substr(std::string("SetDrawBlendMode 1 ").size()));
    EXPECT_GE(alpha, 0);
    EXPECT_LE(alpha, 255);
  }
  EXPECT_EQ(calls[1], Left());
  EXPECT_EQ(calls[3], Right());
  EXPECT_EQ(calls[4], NoBlend());
}

TEST_F(ScreenSweepTest, EdgeWarningsOnlyWhilePlayingWithTheFlashEnabled) {
  EdgeFlashEnabled = 0;
  // With the flash off, not even the blend reset is issued, so the list is empty.
  EXPECT_TRUE(WarningFrame(1.0, -720).empty());
  EdgeFlashEnabled = 1;
  Playing = 0;
  ClearRecordedCalls();
  // With the flash on and the line inside the left range at -720, a stopped frame still makes no
  // blend mode call.
  SweepX1 = -720;
  DrawScreenFrame();
  EXPECT_TRUE(RecordedCallsOf("SetDrawBlendMode").empty());
}

}  // namespace
