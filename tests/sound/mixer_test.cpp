// The mixer on plays from memory at the device rate: exact output, overlapping plays and the
// oldest one's replacement, fades without clicks, positions and the current position.
#include <cmath>

#include "tests/sound/audio_test_base.h"
#include "tests/support/case_name.h"

namespace {

using MixerTest = AudioTest;

// Largest step between successive left samples of out[from, to).
float LargestStep(const std::vector<float>& out, int from, int to) {
  float step = 0;
  for (int i = std::max(from, 1); i < to; ++i) step = std::max(step, std::fabs(out[2 * i] - out[2 * i - 2]));
  return step;
}

TEST_F(MixerTest, PlayFromTopGivesTheSoundFadedIn) {
  const std::vector<float> source = fixtures::FrameRamp(5000, 2, 5000, 0.9f);
  const int sound = LoadSound(Wav("ramp.wav", source), 3);
  ASSERT_GE(sound, 0);
  EXPECT_EQ(FirstMixedSourceFrame(sound), -1);
  ASSERT_EQ(PlaySoundHandle(sound, 1), 0);
  EXPECT_EQ(IsSoundPlaying(sound), 1);
  const std::vector<float> out = Mix(6000);
  for (int i = 0; i < 5000; ++i) {
    ASSERT_FLOAT_EQ(out[2 * i], source[2 * i] * FadeIn(i)) << i;
    ASSERT_FLOAT_EQ(out[2 * i + 1], source[2 * i + 1] * FadeIn(i)) << i;
  }
  for (int i = 2 * 5000; i < 2 * 6000; ++i) ASSERT_EQ(out[i], 0.0f);
  EXPECT_EQ(IsSoundPlaying(sound), 0);
  EXPECT_EQ(FirstMixedSourceFrame(sound), 0);
  EXPECT_EQ(MixedFramesSincePlay(sound), 5000);
}

struct OverlapCase {
  const char* name;
  int buffers;    // as passed to LoadSound
  int effective;  // plays that may sound at once
};

class OverlapTest : public AudioTest, public ::testing::WithParamInterface<OverlapCase> {};

// Plays start 1000 frames apart; once all buffers are busy each new play takes the oldest one's place.
TEST_P(OverlapTest, FurtherPlaysReplaceTheOldest) {
  const OverlapCase c = GetParam();
  const int length = 40000;
  const std::vector<float> source = fixtures::FrameRamp(length, 2, length, 0.08f);
  const int sound = LoadSound(Wav("ramp.wav", source), c.buffers);
  ASSERT_GE(sound, 0);
  const int plays = c.effective + 2;
  std::vector<int> starts;
  std::vector<float> out;
  for (int p = 0; p < plays; ++p) {
    starts.push_back(static_cast<int>(out.size() / 2));
    ASSERT_EQ(PlaySoundHandle(sound, 1), 0);
    const std::vector<float> part = Mix(1000);
    out.insert(out.end(), part.begin(), part.end());
  }
  for (int p = 0; p < plays; ++p) {
    // Past the fades, the mix is the sum of the `effective` latest plays.
    for (int t = starts[p] + RampFrames; t < starts[p] + 1000; ++t) {
      float expected = 0;
      for (int q = std::max(0, p - c.effective + 1); q <= p; ++q) expected += source[2 * (t - starts[q])];
      ASSERT_NEAR(out[2 * t], expected, 1e-5) << "play " << p << " frame " << t;
    }
  }
  EXPECT_EQ(IsSoundPlaying(sound), 1);
}

INSTANTIATE_TEST_SUITE_P(Buffers, OverlapTest,
                         ::testing::Values(OverlapCase{"OneBuffer", 1, 1}, OverlapCase{"ThreeBuffers", 3, 3},
                                           OverlapCase{"EightBuffers", 8, 8}, OverlapCase{"ZeroGivesOne", 0, 1},
                                           OverlapCase{"CappedAtTheMost", 100, MaxPlayBuffers}),
                         test_support::CaseName());

TEST_F(MixerTest, StartStopAndReplacementNeverClick) {
  const std::vector<float> level(2 * 30000, 0.5f);
  const int sound = LoadSound(Wav("level.wav", level), 1);
  ASSERT_GE(sound, 0);
  PlaySoundHandle(sound, 1);
  std::vector<float> out = Mix(1000);
  const float maxStep = 0.5f / RampFrames + 1e-4f;
  EXPECT_LE(std::fabs(out[0]), maxStep);
  EXPECT_LE(LargestStep(out, 0, 1000), maxStep);
  EXPECT_FLOAT_EQ(out[2 * 999], 0.5f);

  // With one buffer a new play replaces the running one: the fades cross, the level holds.
  PlaySoundHandle(sound, 1);
  std::vector<float> more = Mix(1000);
  out.insert(out.end(), more.begin(), more.end());
  EXPECT_LE(LargestStep(out, 990, 2000), 1e-4f);

  StopSoundHandle(sound);
  EXPECT_EQ(IsSoundPlaying(sound), 0);
  more = Mix(1000);
  out.insert(out.end(), more.begin(), more.end());
  EXPECT_LE(LargestStep(out, 1990, 3000), maxStep);
  for (int i = 2 * (2000 + RampFrames); i < 2 * 3000; ++i) ASSERT_EQ(out[i], 0.0f) << i / 2;

  // Releasing a sounding sound fades it out the same way.
  PlaySoundHandle(sound, 1);
  more = Mix(1000);
  out.insert(out.end(), more.begin(), more.end());
  DeleteSound(sound);
  more = Mix(1000);
  out.insert(out.end(), more.begin(), more.end());
  EXPECT_LE(LargestStep(out, 3000, 5000), maxStep);
  for (int i = 2 * (4000 + RampFrames); i < 2 * 5000; ++i) ASSERT_EQ(out[i], 0.0f) << i / 2;
}

TEST_F(MixerTest, OverlappingPlaysClampToFullScale) {
  const std::vector<float> level(2 * 2000, 0.6f);
  const int sound = LoadSound(Wav("level.wav", level), 3);
  PlaySoundHandle(sound, 1);
  PlaySoundHandle(sound, 1);
  const std::vector<float> out = Mix(1000);
  EXPECT_FLOAT_EQ(out[2 * 500], 1.0f);
}

struct PositionCase {
  const char* name;
  std::int64_t setTo;   // -2: no SetSoundPosition
  int fromTop;
  std::int64_t expectedStart;  // -1: nothing sounds
};

class PositionTest : public AudioTest, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(PositionTest, PlayStartsExactlyAtThePosition) {
  const PositionCase c = GetParam();
  const int length = 20000;
  const std::vector<float> source = fixtures::FrameRamp(length, 2, length, 1.0f);
  const int sound = LoadSound(Wav("ramp.wav", source), 3);
  ASSERT_GE(sound, 0);
  if (c.setTo != -2) {
    EXPECT_EQ(SetSoundPosition(sound, c.setTo), 0);
  }
  ASSERT_EQ(PlaySoundHandle(sound, c.fromTop), 0);
  const std::vector<float> out = Mix(3000);
  if (c.expectedStart < 0) {
    for (float v : out) ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(IsSoundPlaying(sound), 0);
    EXPECT_EQ(FirstMixedSourceFrame(sound), -1);
    return;
  }
  EXPECT_EQ(FirstMixedSourceFrame(sound), c.expectedStart);
  for (int i = 0; i < 3000 && c.expectedStart + i < length; ++i) {
    ASSERT_FLOAT_EQ(out[2 * i], source[2 * (c.expectedStart + i)] * FadeIn(i)) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Positions, PositionTest,
    ::testing::Values(PositionCase{"Set", 12345, 0, 12345}, PositionCase{"SetThenFromTop", 12345, 1, 0},
                      PositionCase{"Unset", -2, 0, 0}, PositionCase{"LastFrame", 19999, 0, 19999},
                      PositionCase{"PastTheEnd", 20000, 0, -1}, PositionCase{"FarPastTheEnd", 1LL << 40, 0, -1},
                      PositionCase{"NegativeIsTheTop", -5, 0, 0}),
    test_support::CaseName());

TEST_F(MixerTest, CurrentPositionFollowsStopsEndsAndSets) {
  const int length = 20000;
  const std::vector<float> source = fixtures::FrameRamp(length, 2, length, 1.0f);
  const int sound = LoadSound(Wav("ramp.wav", source), 3);
  ASSERT_GE(sound, 0);

  // A stop keeps where the play stood; a play from the current position resumes there.
  PlaySoundHandle(sound, 1);
  Mix(3000);
  StopSoundHandle(sound);
  Mix(200);
  PlaySoundHandle(sound, 0);
  std::vector<float> out = Mix(100);
  EXPECT_EQ(FirstMixedSourceFrame(sound), 3000);
  EXPECT_FLOAT_EQ(out[2 * 80], source[2 * 3080]);

  // A play that runs to its end leaves the position at the top.
  Mix(length);
  EXPECT_EQ(IsSoundPlaying(sound), 0);
  PlaySoundHandle(sound, 0);
  Mix(10);
  EXPECT_EQ(FirstMixedSourceFrame(sound), 0);

  // A position set during a play survives that play's end and its stop.
  SetSoundPosition(sound, 777);
  Mix(length);
  PlaySoundHandle(sound, 0);
  Mix(10);
  EXPECT_EQ(FirstMixedSourceFrame(sound), 777);
  SetSoundPosition(sound, 555);
  StopSoundHandle(sound);
  PlaySoundHandle(sound, 0);
  Mix(10);
  EXPECT_EQ(FirstMixedSourceFrame(sound), 555);
}

}  // namespace
