// Status line, measure numbers and the FPS read-out of the viewer screen.
#include <climits>
#include <string>
#include <vector>

#include "screen_fixture.h"

namespace {

// Helpers return the one text found at a fixed screen spot, so each check compares a single
// string.
class ScreenStatusTest : public ViewerFixture {
 protected:
  // The one text at the status line's place (6, 1035), or at a measure number's place.
  std::string StatusLine() { return Only(TextsAt(3, 607)); }
  std::string UpperNumber() { return Only(TextsAt(3, 136)); }
  std::string LowerNumber() { return Only(TextsAt(838, 607)); }

 private:
  // Any count other than one becomes a marker such as "<0 texts>" or "<2 texts>", so a missing or
  // doubled draw fails the comparison with a readable value instead of indexing an empty vector.
  static std::string Only(const std::vector<std::string>& texts) {
    return texts.size() == 1 ? texts[0] : "<" + std::to_string(texts.size()) + " texts>";
  }
};

TEST_F(ScreenStatusTest, StatusLinePositionAsMeasureBeatTick) {
  struct Case {
    int raw;
    const char* text;
  };
  // The expected fields read 1440 raw ticks per measure and 360 per beat, with the beat counted
  // from 1: 1439 is measure 0, beat 1439 / 360 + 1 = 4, tick 1439 % 360 = 359, giving "0:4:359".
  // Zero, the negative values and INT_MIN are pinned to their exact texts as listed.
  const Case cases[] = {
      {0, "0:0:000"},      {1, "0:1:001"},      {359, "0:1:359"},   {360, "0:2:000"},
      {1439, "0:4:359"},   {1440, "1:1:000"},   {2880, "2:1:000"},  {-1, "0:1:-01"},
      {-100, "0:1:-100"},  {-360, "0:0:000"},   {-400, "0:0:-40"},  {-1440, "-1:1:000"},
      {-1500, "-1:1:-60"}, {INT_MIN, "-1491308:1:-128"},
  };
  for (const Case& c : cases) {
    // Texts from the previous iteration would otherwise stay recorded, and StatusLine would report
    // "<2 texts>".
    ClearRecordedCalls();
    ScrollPosRaw = c.raw;
    DrawScreenFrame();
    // While stopped, the tempo reads 120BPM and the time stays at [0.000sec]; streaming c.raw
    // names the failing case.
    EXPECT_EQ(StatusLine(), std::string("120BPM ") + c.text + " [0.000sec]") << c.raw;
  }
}

TEST_F(ScreenStatusTest, StatusLineShowsTempoInForceAndTimeSincePositionZero) {
  Playing = 1;
  MusicStarted = 1;
  // 150.6 is shown rounded, as 151BPM.
  PlayHeader.bpm = 150.6;
  StartTime = 5000.0;
  // The time is the clock minus StartTime: 3500 - 5000 = -1500 ms, shown as -1.500sec before the
  // start.
  SetFakeMilliseconds(3500);
  DrawScreenFrame();
  EXPECT_EQ(StatusLine(), "151BPM 0:0:000 [-1.500sec]");

  ClearRecordedCalls();
  // 17250 - 5000 = 12250 ms, shown as 12.250sec.
  SetFakeMilliseconds(17250);
  DrawScreenFrame();
  EXPECT_EQ(StatusLine(), "151BPM 0:0:000 [12.250sec]");

  // Stopped: no time.
  ClearRecordedCalls();
  Playing = 0;
  DrawScreenFrame();
  EXPECT_EQ(StatusLine(), "151BPM 0:0:000 [0.000sec]");
}

TEST_F(ScreenStatusTest, ExtremeTempoIsCutTo255Bytes) {
  // 1e300 written out in full has 301 digits, so the line is cut at 255 bytes. Only the leading
  // "10" is compared, because the later digits depend on the exact double.
  PlayHeader.bpm = 1e300;
  DrawScreenFrame();
  std::string text = StatusLine();
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(text.compare(0, 2, "10"), 0);
}

TEST_F(ScreenStatusTest, MeasureNumbersOfTheShownPair) {
  struct Case {
    double scale;
    int selected;
    const char* upper;
    const char* lower;
  };
  // With a scale of exactly 1, the pair depends on the selected measure, as listed. At scale 2,
  // selecting 3 shows 5 above and 7 below. Any other scale, even 2.0000001, shows the selected
  // measure above and the next one below.
  const Case cases[] = {
      {1.0, 0, "Measure:1", "Measure:0"},   {1.0, 1, "Measure:1", "Measure:2"},
      {1.0, 2, "Measure:3", "Measure:2"},   {1.0, -1, "Measure:0", "Measure:-1"},
      {1.0, -2, "Measure:-1", "Measure:-2"}, {1.0, 1000, "Measure:1001", "Measure:1000"},
      {2.0, 3, "Measure:5", "Measure:7"},   {2.0, 0, "Measure:1", "Measure:-1"},
      {2.0000001, 3, "Measure:3", "Measure:4"}, {4.0, 3, "Measure:3", "Measure:4"},
      {0.5, 3, "Measure:3", "Measure:4"},
  };
  for (const Case& c : cases) {
    ClearRecordedCalls();
    PlayHeader.measureScale = c.scale;
    SelectedMeasure = c.selected;
    DrawScreenFrame();
    EXPECT_EQ(UpperNumber(), c.upper) << c.scale << " " << c.selected;
    EXPECT_EQ(LowerNumber(), c.lower) << c.scale << " " << c.selected;
  }
}

TEST_F(ScreenStatusTest, LargestMeasureDoesNotOverflow) {
  PlayHeader.measureScale = 2.0;
  SelectedMeasure = INT_MAX;
  DrawScreenFrame();
  // UpperMeasure stays INT_MAX, while its label reads 2 x 2147483647 - 1 = 4294967293, a value
  // that only a type wider than int can hold.
  EXPECT_EQ(UpperMeasure, INT_MAX);
  EXPECT_EQ(UpperNumber(), "Measure:4294967293");
}

// Frame n of a 60 fps run happens at n x 1000 / 60 ms.
class ScreenFpsTest : public ViewerFixture {
 protected:
  // In integer ms, frame 1 falls at 16 ms, frame 60 at exactly 1000 ms and frame 120 at 2000 ms.
  std::string FrameAt(int n) {
    SetFakeMilliseconds(n * 50 / 3);
    ClearRecordedCalls();
    // The test advances FrameCount itself before each draw, so every call is one counted frame.
    ++FrameCount;
    DrawScreenFrame();
    // Returns "" when no text starting with "FPS:" was drawn at (900, 90).
    for (const std::string& text : TextsAt(900, 90))
      if (text.rfind("FPS:", 0) == 0) return text;
    return "";
  }
};

TEST_F(ScreenFpsTest, ShowsTheFramesOfEachSecondWhileOn) {
  DrawFpsOption = 1;
  EXPECT_EQ(FrameAt(1), "FPS:1");  // the first refresh is due at once
  for (int n = 2; n < 60; ++n) EXPECT_EQ(FrameAt(n), "FPS:1") << n;
  EXPECT_EQ(FrameAt(60), "FPS:59");  // frames 2 to 60, at 1000 ms
  // Frames 61 to 120 lie between the refreshes at 1000 and 2000 ms, so the second count is 60.
  for (int n = 61; n < 120; ++n) FrameAt(n);
  EXPECT_EQ(FrameAt(120), "FPS:60");
}

TEST_F(ScreenFpsTest, SwitchedOnLateShowsTheBacklogThenCatchesUp) {
  for (int n = 1; n <= 600; ++n) EXPECT_EQ(FrameAt(n), "") << n;
  DrawFpsOption = 1;
  EXPECT_EQ(FrameAt(601), "FPS:601");  // every frame since start-up
  for (int n = 602; n <= 611; ++n) EXPECT_EQ(FrameAt(n), "FPS:1") << n;  // one refresh per frame
  // Each refresh moves FpsSeconds on by one second, so the refreshes of frames 601 to 611 carry it
  // to 11. Frame 660, at 660 x 50 / 3 = 11000 ms, is the next one due.
  EXPECT_EQ(FpsSeconds, 11);
  for (int n = 612; n < 660; ++n) EXPECT_EQ(FrameAt(n), "FPS:1") << n;   // no refresh before 11 s
  EXPECT_EQ(FrameAt(660), "FPS:49");  // frames 612 to 660
  for (int n = 661; n < 720; ++n) FrameAt(n);
  EXPECT_EQ(FrameAt(720), "FPS:60");
}

TEST_F(ScreenFpsTest, FarFutureRefreshDoesNotOverflow) {
  DrawFpsOption = 1;
  FpsSeconds = INT_MAX / 1000 + 5;  // FpsSeconds x 1000 is beyond the int range
  FrameCount = 3;
  // The clock then reads 2147483.647 s, short of the 2147488 s held in FpsSeconds.
  SetFakeMilliseconds(INT_MAX);
  DrawScreenFrame();
  EXPECT_EQ(FpsValue, 0.0);  // not due: the time is far below FpsSeconds seconds
  // A refresh restarts the frame count, as "frames 2 to 60" above shows, so an unchanged 3
  // confirms that none happened.
  EXPECT_EQ(FrameCount, 3);
}

}  // namespace
