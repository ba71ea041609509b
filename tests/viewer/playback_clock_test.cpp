// The playback clock: wrap into the shown pair, lead-in, tempo advance, and hostile charts.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "pattern/records.h"
#include "platform/recording.h"
#include "viewer/config.h"
#include "viewer/effects.h"
#include "tests/viewer/playback_world.h"
#include "viewer/playback.h"

namespace {

class PlaybackClockTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetPlaybackWorld(); }
  void TearDown() override { Playing = 0; }

  // One clock update with the sweep standing on scroll position pos (the record's own position).
  static void UpdateAt(double pos) {
    SetTempo(0, 120.0, 1.0, 0.0, pos);
    SetFakeMilliseconds(5000);
    StartTime = 5000.0;
    UpdatePlaybackClock();
  }
};

struct WrapCase {
  int scrollPos;
  int measureNow;
  int beatFrame;
  double sweepX1;
  double sweepX2;
};

TEST_F(PlaybackClockTest, WrapsEveryPositionIntoTheShownPair) {
  const WrapCase cases[] = {
      {0, 1, 0, 252, 141},          {-1, 0, 15, 251, 142},      {-1440, 0, 0, 1692, 1581},
      {-1441, -1, 15, 1691, 1582},  {-2880, -1, 0, 252, 141},   {-2881, -2, 15, 251, 142},
      {1440, 2, 0, 1692, 1581},     {1101, 1, 0, 1353, -960},   {1102, 1, 0, 1354, 1919},
      {1667, 2, 10, 1919, 1354},    {1668, 2, 10, -960, 1353},  {22, 1, 0, 274, 2999 - 2880},
      {23, 1, 1, 275, 2998 - 2880}, {359, 1, 15, 611, 2662 - 2880},
      {2879, 2, 15, 251, 142},      {2880, 3, 0, 252, 141},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.scrollPos);
    UpdateAt(c.scrollPos);
    EXPECT_EQ(ScrollPos, c.scrollPos);
    EXPECT_EQ(MeasureNow, c.measureNow);
    EXPECT_EQ(BeatFrame16, c.beatFrame);
    EXPECT_DOUBLE_EQ(SweepX1, c.sweepX1);
    EXPECT_DOUBLE_EQ(SweepX2, c.sweepX2);
  }
}

// MeasureNow is floor(ScrollPos / 1440) + 1 and both lines stay on -960..1919 for every int,
// the extremes included (positions beyond int clamp to its range).
TEST_F(PlaybackClockTest, MeasureAndSweepHoldForEveryPosition) {
  std::vector<double> positions = {-99999, 1e12, -1e12, INT_MAX, static_cast<double>(INT_MIN)};
  for (int pos = -9000; pos <= 9000; pos += 7) positions.push_back(pos);
  for (double pos : positions) {
    SCOPED_TRACE(pos);
    UpdateAt(pos);
    EXPECT_EQ(MeasureNow, static_cast<long long>(std::floor(ScrollPos / 1440.0)) + 1);
    EXPECT_GE(SweepX1, -960);
    EXPECT_LE(SweepX1, 1919);
    EXPECT_GE(SweepX2, -960);
    EXPECT_LE(SweepX2, 1919);
    EXPECT_GE(BeatFrame16, 0);
    EXPECT_LE(BeatFrame16, 15);
    long long q = ((static_cast<long long>(ScrollPos) % 2880) + 2880) % 2880;
    EXPECT_DOUBLE_EQ(std::fmod(SweepX1 - 252 + 2880, 2880), static_cast<double>(q));
  }
  UpdateAt(1e12);
  EXPECT_EQ(ScrollPos, INT_MAX);
  UpdateAt(-1e12);
  EXPECT_EQ(ScrollPos, INT_MIN);
}

TEST_F(PlaybackClockTest, FirstUpdateFromTheTopShowsTheLeadInPair) {
  SetFakeMilliseconds(10000);
  TogglePlay();
  ASSERT_EQ(Playing, 1);
  EXPECT_EQ(ScrollPos, -99999);
  EXPECT_DOUBLE_EQ(StartTime, 13000.0);

  AdvanceFakeMilliseconds(16);  // next frame: e = -2984
  UpdatePlaybackClock();
  EXPECT_NEAR(ScrollPos, -2160, 15);
  EXPECT_EQ(MeasureNow, -1);
  EXPECT_EQ(ScrollPosRaw, ScrollPos);

  // A fraction of a tick before chart time zero truncates to 0: measure 1 begins.
  SetFakeMilliseconds(12999);
  UpdatePlaybackClock();
  EXPECT_EQ(ScrollPos, 0);
  EXPECT_EQ(MeasureNow, 1);
  SetFakeMilliseconds(13000 + 2000);
  UpdatePlaybackClock();
  EXPECT_EQ(ScrollPos, 1440);
  EXPECT_EQ(MeasureNow, 2);
}

TEST_F(PlaybackClockTest, OffsetDelaysChartTimeZero) {
  PlayHeader.offset = 0.5;
  TogglePlay();
  SetFakeMilliseconds(3500);
  UpdatePlaybackClock();
  EXPECT_EQ(ScrollPos, 0);
  SetFakeMilliseconds(3000);
  UpdatePlaybackClock();
  EXPECT_EQ(ScrollPos, -360);
}

// Records 120 at 0, 240 at measure 2 (2000 ms, 1440), 60 one beat later (2250 ms, 1800).
TEST_F(PlaybackClockTest, TwoTempoChangesInOneFrameAreTakenOnePerFrame) {
  SetTempo(1, 240.0, 2.0, 2000.0, 1440.0);
  SetTempo(2, 60.0, 2.0, 2250.0, 1800.0);
  TogglePlay();
  SetFakeMilliseconds(3000 + 2500);  // both changes lie behind the sweep

  UpdatePlaybackClock();
  EXPECT_EQ(ScrollPos, 1800);
  EXPECT_EQ(BpmChangeIndex, 1);
  EXPECT_DOUBLE_EQ(PlayHeader.bpm, 240.0);

  UpdatePlaybackClock();
  EXPECT_EQ(ScrollPos, 2160);
  EXPECT_EQ(BpmChangeIndex, 2);
  EXPECT_DOUBLE_EQ(PlayHeader.bpm, 60.0);

  UpdatePlaybackClock();
  EXPECT_EQ(ScrollPos, 1890);
  EXPECT_EQ(BpmChangeIndex, 2);
}

// The advance compares ScrollPos, not the wrapped position: a change within the first pair is
// not taken during the lead-in.
TEST_F(PlaybackClockTest, LeadInRunsAtTheFirstTempo) {
  SetTempo(1, 240.0, 1.0, 1388.9, 1000.0);
  TogglePlay();
  SetFakeMilliseconds(3000 - 2083);  // ScrollPos about -1500, wrapped position about 1380
  UpdatePlaybackClock();
  EXPECT_LT(ScrollPos, 0);
  EXPECT_EQ(BpmChangeIndex, 0);
  EXPECT_DOUBLE_EQ(PlayHeader.bpm, 120.0);
}

TEST_F(PlaybackClockTest, StatusLineCountsRealTicksAfterAChangeWithAnotherScale) {
  PlayHeader.measureScale = 2.0;
  SetTempo(1, 240.0, 5.0, 8000.0, 2880.0);
  TogglePlay();
  BpmChangeIndex = 1;
  SetFakeMilliseconds(3000 + 8500);
  UpdatePlaybackClock();
  EXPECT_EQ(ScrollPos, 2880 + 360);
  EXPECT_EQ(ScrollPosRaw, 18 * 360);  // 16 beats to the change and 2 after it
}

// The advance never reads past the table, and a full table's last record stays in force.
TEST_F(PlaybackClockTest, FullTempoTableStaysInBounds) {
  for (int k = 0; k < MaxBpmChanges; ++k) SetTempo(k, 120.0, k + 1.0, k * 2000.0, k * 1440.0);
  TogglePlay();
  BpmChangeIndex = MaxBpmChanges - 1;
  SetFakeMilliseconds(3000 + 255 * 2000 + 1000);
  UpdatePlaybackClock();
  EXPECT_EQ(BpmChangeIndex, MaxBpmChanges - 1);
  EXPECT_EQ(ScrollPos, 255 * 1440 + 720);
}

// A chart without a usable tempo holds the sweep still at the record's position; an unplaceable
// record after a stopping tempo is never taken.
TEST_F(PlaybackClockTest, ChartsWithoutAUsableTempoStandStill) {
  struct TempoCase {
    const char* name;
    double bpm;
  };
  const TempoCase cases[] = {{"no tempo record", -1.0}, {"zero", 0.0}, {"negative", -120.0},
                             {"not a number", std::numeric_limits<double>::quiet_NaN()},
                             {"infinite", std::numeric_limits<double>::infinity()}};
  for (const TempoCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetPlaybackWorld();
    // Stale values of a free record must not be read.
    BpmTable[0] = BpmChange{c.bpm, 1.0, 2.0, 1.0, 0.0, 0.0};
    if (c.bpm == -1.0) BpmTable[0].timeMs = BpmTable[0].scrollTick = std::nan("");
    TogglePlay();
    for (int ms : {0, 2000, 3000, 60000}) {
      SetFakeMilliseconds(ms);
      UpdatePlaybackClock();
      EXPECT_EQ(ScrollPos, 0);
      EXPECT_EQ(ScrollPosRaw, 0);
      EXPECT_EQ(MeasureNow, 1);
      EXPECT_EQ(BpmChangeIndex, 0);
    }
  }
}

TEST_F(PlaybackClockTest, ZeroTempoChangeStopsTheSweepThere) {
  // As the chart statistics leave them: the record after a zero tempo has no finite place.
  SetTempo(1, 0.0, 2.0, 2000.0, 1440.0);
  SetTempo(2, 120.0, 3.0, std::numeric_limits<double>::infinity(), std::nan(""));
  TogglePlay();
  SetFakeMilliseconds(3000 + 2500);
  UpdatePlaybackClock();
  ASSERT_EQ(BpmChangeIndex, 1);
  for (int ms : {6000, 60000, 600000}) {
    SetFakeMilliseconds(ms);
    UpdatePlaybackClock();
    EXPECT_EQ(ScrollPos, 1440);
    EXPECT_EQ(BpmChangeIndex, 1);
  }
}

// Headers a bad file can give: every integer the clock writes stays defined and in range.
TEST_F(PlaybackClockTest, HostileHeadersKeepTheClockDefined) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct HeaderCase {
    double measureScale;
    double offset;
    double bpm;
  };
  const HeaderCase cases[] = {{0.0, 0.0, 120.0},  {-1.0, 0.0, 120.0}, {1e-300, 0.0, 120.0},
                              {nan, 0.0, 120.0},  {1.0, 1e300, 120.0}, {1.0, -1e300, 120.0},
                              {1.0, nan, 120.0},  {1.0, inf, 120.0},  {1.0, 0.0, 1e308},
                              {1e300, 0.0, 120.0}};
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.measureScale << " " << c.offset << " " << c.bpm);
    ResetPlaybackWorld();
    PlayHeader.measureScale = c.measureScale;
    PlayHeader.offset = c.offset;
    SetTempo(0, c.bpm, 1.0, 0.0, 0.0);
    SetTempo(1, c.bpm, 2.0, 1000.0, 1440.0);
    for (int press = 0; press < 2; ++press) {
      SelectedMeasure = press == 0 ? 1 : 1000;
      SetFakeMilliseconds(0);
      PlayFromMeasure();
      ASSERT_EQ(Playing, 1);
      EXPECT_TRUE(std::isfinite(StartTime));
      for (int ms : {0, 1000, 3000, 100000, INT_MAX}) {
        SetFakeMilliseconds(ms);
        UpdatePlaybackClock();
        StartMusicWhenDue();
        EXPECT_EQ(MeasureNow, static_cast<long long>(std::floor(ScrollPos / 1440.0)) + 1);
        EXPECT_GE(SweepX1, -960);
        EXPECT_LE(SweepX1, 1919);
        EXPECT_GE(BeatFrame16, 0);
        EXPECT_LE(BeatFrame16, 15);
      }
      TogglePlay();  // stop
      ASSERT_EQ(Playing, 0);
    }
  }
}

}  // namespace
