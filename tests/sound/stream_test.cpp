// Plays through the stream worker: long files decoded while they play, and sounds resampled to the
// device rate. The first frame mixed is exactly the requested one, resampled.
#include <cmath>

#include "tests/sound/audio_test_base.h"
#include "tests/support/case_name.h"

namespace {

struct StreamCase {
  const char* name;
  int codec;          // -1: float WAV; else a fixtures::Codec
  int rate;
  int seconds;
  std::int64_t start;  // source frame the play starts at
  int settle;         // output frames skipped before comparing with the tone
};

// Longer than ShortSoundSeconds streams from the file; WAV and short files play from memory.
const StreamCase StreamCases[] = {
    {"WavResampledFrom48000AtTheTop", -1, 48000, 2, 0, 200},
    {"WavResampledFrom48000", -1, 48000, 2, 30001, 200},
    {"WavResampledFrom22050", -1, 22050, 2, 15001, 200},
    {"VorbisShortFromMemory", fixtures::CodecVorbis, 44100, 2, 30001, 200},
    {"VorbisStreamed", fixtures::CodecVorbis, 44100, 8, 200001, 200},
    {"VorbisStreamedResampled", fixtures::CodecVorbis, 32000, 8, 150001, 200},
    {"Mp3Streamed", fixtures::CodecMp3, 44100, 8, 200001, 200},
    {"Mp3StreamedResampled", fixtures::CodecMp3, 48000, 8, 200001, 200},
    // The Opus decoder needs a few thousand frames after a seek to settle (a codec property).
    {"OpusStreamedResampled", fixtures::CodecOpus, 48000, 8, 250001, 5000},
};

class StreamTest : public AudioTest, public ::testing::WithParamInterface<StreamCase> {
 protected:
  std::string WriteCase(const StreamCase& c) {
    const std::vector<float> tone = fixtures::Tone(static_cast<std::int64_t>(c.seconds) * c.rate, 2, c.rate);
    if (c.codec < 0) return Wav(std::string(c.name) + ".wav", tone, 2, c.rate);
    const char* ext = c.codec == fixtures::CodecMp3 ? ".mp3" : ".ogg";
    return Encoded(std::string(c.name) + ext, static_cast<fixtures::Codec>(c.codec), c.rate, 2, tone);
  }
};

// RMS difference of out[from, from + count) from the tone at source time first + k * rate / Rate.
double ToneError(const std::vector<float>& out, int from, int count, double first, int rate) {
  double squares = 0;
  for (int k = 0; k < count; ++k) {
    const double t = first + static_cast<double>(from + k) * rate / AudioTest::Rate;
    const double pi = 3.14159265358979323846;
    for (int ch = 0; ch < 2; ++ch) {
      const double d = out[2 * (from + k) + ch] - 0.5 * std::sin(2 * pi * 997.0 * t / rate + ch * pi / 2);
      squares += d * d;
    }
  }
  return std::sqrt(squares / (2.0 * count));
}

TEST_P(StreamTest, PlayFromPositionStartsAtThatFrame) {
  const StreamCase c = GetParam();
  const std::string path = WriteCase(c);
  const int sound = LoadSound(path, 3);
  ASSERT_GE(sound, 0);
  EXPECT_EQ(GetSoundFrequency(sound), c.rate);
  ASSERT_EQ(SetSoundPosition(sound, c.start), 0);
  ASSERT_EQ(PlaySoundHandle(sound, 0), 0);
  // A play from the top of a sound held in memory needs no worker, resampled or not.
  const bool inMemory = c.codec < 0 || c.seconds <= ShortSoundSeconds;
  if (inMemory && c.start == 0) {
    EXPECT_EQ(StreamedFramesReady(sound), -1);
  }
  int start = 0;
  std::vector<float> out = MixUntilSounding(sound, &start);
  ASSERT_GT(MixedFramesSincePlay(sound), 0) << "the play never sounded";
  if (inMemory && c.start == 0) {
    EXPECT_EQ(start, 0);
  }
  EXPECT_EQ(FirstMixedSourceFrame(sound), c.start);
  const std::vector<float> more = MixStreamed(sound, c.settle + 6000);
  out.insert(out.end(), more.begin(), more.end());
  out.erase(out.begin(), out.begin() + 2 * start);

  const int count = 4000;
  const double here = ToneError(out, c.settle, count, static_cast<double>(c.start), c.rate);
  const double before = ToneError(out, c.settle, count, static_cast<double>(c.start - 1), c.rate);
  const double after = ToneError(out, c.settle, count, static_cast<double>(c.start + 1), c.rate);
  EXPECT_LT(here, 0.025);
  EXPECT_LT(2 * here, std::min(before, after)) << "here " << here << " before " << before << " after " << after;

  if (c.rate == Rate) {
    // Without resampling the mix is the decoder's own output from that frame, faded in.
    SoundDecoder decoder;
    ASSERT_EQ(OpenSoundFile(path, &decoder), 0);
    ASSERT_EQ(SeekSoundDecoder(&decoder, c.start), 0);
    std::vector<float> expected(2 * count);
    int got = 0;
    while (got < count) {
      const int n = ReadSoundDecoder(&decoder, expected.data() + 2 * got, count - got);
      ASSERT_GT(n, 0);
      got += n;
    }
    CloseSoundDecoder(&decoder);
    for (int i = 0; i < 2 * count; ++i) ASSERT_NEAR(out[i], expected[i] * FadeIn(i / 2), 1e-6) << i / 2;
  }
}

TEST_P(StreamTest, PlayNearTheEndEndsWithTheFile) {
  const StreamCase c = GetParam();
  const int sound = LoadSound(WriteCase(c), 3);
  ASSERT_GE(sound, 0);
  const std::int64_t total = static_cast<std::int64_t>(c.seconds) * c.rate;
  SetSoundPosition(sound, total - 3000);
  PlaySoundHandle(sound, 0);
  int start = 0;
  MixUntilSounding(sound, &start);
  MixStreamed(sound, 2 * 3000 * Rate / c.rate + 1000);
  EXPECT_EQ(IsSoundPlaying(sound), 0);
  const double expected = 3000.0 * Rate / c.rate;
  EXPECT_NEAR(static_cast<double>(MixedFramesSincePlay(sound)), expected, c.rate == Rate ? 0.0 : 2.0);

  // From past the end nothing sounds, and the play ends by itself.
  SetSoundPosition(sound, total + 10);
  PlaySoundHandle(sound, 0);
  std::vector<float> out;
  while (IsSoundPlaying(sound) && WaitFor("the end of the play from past the end of the file")) {
    const std::vector<float> part = Mix(64);
    out.insert(out.end(), part.begin(), part.end());
  }
  EXPECT_EQ(IsSoundPlaying(sound), 0);
  EXPECT_EQ(FirstMixedSourceFrame(sound), -1);
  for (float v : out) ASSERT_EQ(v, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Sources, StreamTest, ::testing::ValuesIn(StreamCases),
                         test_support::CaseName());

// One buffer of a sound resampled from memory: plays from the top read the resampled copy, plays
// from a frame go through the worker, and each replaces the other cleanly.
TEST_F(AudioTest, ResampledSoundSwitchesBetweenDirectAndWorkerPlays) {
  const int rate = 48000;
  const int sound = LoadSound(Wav("tone48.wav", fixtures::Tone(2 * rate, 2, rate), 2, rate), 1);
  ASSERT_GE(sound, 0);
  for (const std::int64_t position : {30001, 0, 40001, 0, 0}) {
    SetSoundPosition(sound, position);
    PlaySoundHandle(sound, 0);
    int start = 0;
    std::vector<float> out = MixUntilSounding(sound, &start);
    const std::vector<float> more = MixStreamed(sound, 3000);
    out.insert(out.end(), more.begin(), more.end());
    out.erase(out.begin(), out.begin() + 2 * start);
    EXPECT_EQ(FirstMixedSourceFrame(sound), position);
    const double here = ToneError(out, 200, 2000, static_cast<double>(position), rate);
    const double beside = ToneError(out, 200, 2000, static_cast<double>(position + 1), rate);
    EXPECT_LT(here, 0.001) << position;
    EXPECT_LT(2 * here, beside) << position;
  }
}

class StreamedPlaysTest : public AudioTest {
 protected:
  // Frames [frame, frame + count) of the file, read by a decoder of its own.
  static std::vector<float> Decode(const std::string& path, std::int64_t frame, int count) {
    SoundDecoder decoder;
    std::vector<float> out(2 * count);
    if (OpenSoundFile(path, &decoder) != 0 || SeekSoundDecoder(&decoder, frame) != 0) return {};
    for (int got = 0; got < count;) {
      const int n = ReadSoundDecoder(&decoder, out.data() + 2 * got, count - got);
      if (n == 0) return {};
      got += n;
    }
    CloseSoundDecoder(&decoder);
    return out;
  }
};

// Three plays of one streamed file sound at once, each from its own position; a fourth takes the
// oldest one's place; a stop silences them and the buffers serve the next play.
TEST_F(StreamedPlaysTest, OverlappingStreamedPlays) {
  const std::string path = Encoded("music.ogg", fixtures::CodecVorbis, Rate, 2, fixtures::Tone(8 * Rate, 2, Rate));
  const int sound = LoadSound(path, 3);
  ASSERT_GE(sound, 0);
  const std::int64_t positions[] = {1000, 50001, 100002, 150003};
  for (std::int64_t position : positions) {
    SetSoundPosition(sound, position);
    PlaySoundHandle(sound, 0);
  }
  const int count = 1500;
  // All three plays must start in the same mix, each with its first `count` frames in its ring.
  ASSERT_TRUE(WaitUntilStreamed(sound, count));
  const std::vector<float> out = Mix(count);
  std::vector<float> expected(2 * count);
  for (int p = 1; p < 4; ++p) {
    const std::vector<float> part = Decode(path, positions[p], count);
    ASSERT_EQ(part.size(), expected.size());
    for (int i = 0; i < 2 * count; ++i) expected[i] += part[i] * FadeIn(i / 2);
  }
  for (int i = 0; i < 2 * count; ++i) ASSERT_NEAR(out[i], expected[i], 1e-5) << i / 2;
  StopSoundHandle(sound);
  EXPECT_EQ(IsSoundPlaying(sound), 0);
  const std::vector<float> silent = Mix(1000);
  for (int i = 2 * RampFrames; i < 2 * 1000; ++i) ASSERT_EQ(silent[i], 0.0f) << i / 2;

  SetSoundPosition(sound, 222222);
  PlaySoundHandle(sound, 0);
  int start = 0;
  std::vector<float> again = MixUntilSounding(sound, &start);
  const std::vector<float> more = MixStreamed(sound, 1000);
  again.insert(again.end(), more.begin(), more.end());
  const std::vector<float> fresh = Decode(path, 222222, 1000);
  for (int i = 0; i < 1000; ++i) ASSERT_NEAR(again[2 * (start + i)], fresh[2 * i] * FadeIn(i), 1e-6) << i;
}

}  // namespace
