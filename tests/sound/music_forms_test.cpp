// Music forms decoded as their source: a chained Ogg Vorbis whose links have different rates keeps
// its pitch and length and seeks exactly across links, and 5.1 Vorbis folds every channel into the
// stereo it gives (centre, LFE and surrounds at their ITU gains).
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sdl/sound_decoder.h"
#include "tests/sound/hostile_music_files.h"
#include "tests/sound/sound_fixtures.h"
#include "tests/support/case_name.h"

// libvorbisenc 1.3.7 keeps part of its setup for more than two channels after the encoder is
// closed; it only writes this suite's fixtures.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisenc.so\n"; }

namespace {

constexpr double Pi = 3.14159265358979323846;

// Interleaved samples of a sine of `frequency` at half scale on the channels listed, silence on
// the others.
std::vector<float> SineOn(int frames, int channels, int rate, double frequency, std::vector<int> on) {
  std::vector<float> out(static_cast<std::size_t>(frames) * channels, 0.0f);
  for (int i = 0; i < frames; ++i)
    for (int c : on)
      out[static_cast<std::size_t>(i) * channels + c] = static_cast<float>(0.5 * std::sin(2 * Pi * frequency * i / rate));
  return out;
}

// Every frame of the file through the sound decoder; its rate and declared length in *rate, *declared.
std::vector<float> DecodeAll(const std::string& path, int* rate, std::int64_t* declared) {
  SoundDecoder decoder;
  std::vector<float> pcm;
  if (OpenSoundFile(path, &decoder) != 0) return pcm;
  *rate = decoder.rate;
  *declared = decoder.totalFrames;
  DecodeUpTo(&decoder, &pcm, std::int64_t{1} << 30);
  CloseSoundDecoder(&decoder);
  return pcm;
}

// Amplitude of `frequency` in one channel of interleaved stereo, over frames [from, to) (Goertzel).
double Amplitude(const std::vector<float>& stereo, int channel, std::int64_t from, std::int64_t to, double frequency,
                 int rate) {
  const double w = 2 * Pi * frequency / rate;
  double re = 0, im = 0;
  for (std::int64_t i = from; i < to; ++i) {
    re += stereo[2 * i + channel] * std::cos(w * i);
    im -= stereo[2 * i + channel] * std::sin(w * i);
  }
  return 2 * std::hypot(re, im) / static_cast<double>(to - from);
}

// Frequency of the left channel over frames [from, to), from its upward zero crossings.
double ZeroCrossingFrequency(const std::vector<float>& stereo, std::int64_t from, std::int64_t to, int rate) {
  std::int64_t first = -1, last = -1, crossings = 0;
  for (std::int64_t i = from + 1; i < to; ++i)
    if (stereo[2 * (i - 1)] < 0 && stereo[2 * i] >= 0) {
      if (first < 0) first = i;
      last = i;
      ++crossings;
    }
  return crossings > 1 ? (crossings - 1) * static_cast<double>(rate) / static_cast<double>(last - first) : 0;
}

class MusicFormsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Folder = fixtures::MakeTempFolder("music-forms"); }
  static void TearDownTestSuite() { std::filesystem::remove_all(Folder); }
  static std::string Folder;
};
std::string MusicFormsTest::Folder;

// One second at 44100 Hz, then one second at 22050 Hz, both a 997 Hz tone: two seconds at 997 Hz
// at the first link's rate.
TEST_F(MusicFormsTest, ChainedLinkAtAnotherRateKeepsPitchLengthAndSeeks) {
  const std::string first = Folder + "/first.ogg", second = Folder + "/second.ogg", path = Folder + "/chain.ogg";
  ASSERT_EQ(fixtures::EncodeFile(first, fixtures::CodecVorbis, 44100, 2, fixtures::Tone(44100, 2, 44100), 128000), "");
  ASSERT_EQ(fixtures::EncodeFile(second, fixtures::CodecVorbis, 22050, 2, fixtures::Tone(22050, 2, 22050), 96000), "");
  hostile::Bytes chain = hostile::BuildOgg(hostile::ReadOgg(first, 3), 1, 1, -1);
  const hostile::Bytes link = hostile::BuildOgg(hostile::ReadOgg(second, 3), 2, 1, -1);
  chain.insert(chain.end(), link.begin(), link.end());
  ASSERT_TRUE(hostile::WriteBytes(path, chain));

  int rate = 0;
  std::int64_t declared = 0;
  const std::vector<float> pcm = DecodeAll(path, &rate, &declared);
  const std::int64_t frames = static_cast<std::int64_t>(pcm.size() / 2);
  ASSERT_EQ(rate, 44100);
  EXPECT_NEAR(frames, 88200, 32);
  EXPECT_EQ(declared, frames);
  EXPECT_NEAR(ZeroCrossingFrequency(pcm, 4410, 39690, rate), 997, 3);
  EXPECT_NEAR(ZeroCrossingFrequency(pcm, 48510, 83790, rate), 997, 3);
  EXPECT_NEAR(Amplitude(pcm, 0, 48510, 83790, 997, rate), 0.5, 0.05);

  // A seek lands on the frame a read from the top gives there: before the second link (reading
  // into it), and inside it at a frame no whole source frame falls on.
  SoundDecoder decoder;
  ASSERT_EQ(OpenSoundFile(path, &decoder), 0);
  for (const std::int64_t target : {std::int64_t{44000}, std::int64_t{66151}, std::int64_t{70001}}) {
    SCOPED_TRACE(target);
    ASSERT_EQ(SeekSoundDecoder(&decoder, target), 0);
    std::vector<float> got;
    ASSERT_EQ(DecodeUpTo(&decoder, &got, 1024), 1024);
    // A resampler started at the seek has no history: its first few frames may differ.
    const int settle = target >= 44100 ? 32 : 0;
    double worst = 0;
    for (int i = settle; i < 1024; ++i)
      for (int c = 0; c < 2; ++c)
        worst = std::max(worst, std::fabs(double{got[2 * i + c]} - pcm[2 * (target + i) + c]));
    EXPECT_LT(worst, 1e-3);
  }
  CloseSoundDecoder(&decoder);
}

struct SurroundCase {
  const char* name;
  int sourceChannel;  // of FFmpeg's 5.1 (FL FR FC LFE SL SR) that holds the tone
  int vorbisChannel;  // where it lands in the file (Vorbis order: L C R BL BR LFE)
  double frequency;
  double leftGain, rightGain;  // of the fold: centre and surrounds -3 dB, LFE -6 dB, over 2.914
};

constexpr double Scale = 1.0 / (1.0 + 0.70710678 + 0.70710678 + 0.5);
const SurroundCase SurroundCases[] = {
    {"CentreOnly", 2, 1, 997, 0.70710678 * Scale, 0.70710678 * Scale},
    {"LfeOnly", 3, 5, 100, 0.5 * Scale, 0.5 * Scale},
    {"SurroundLeftOnly", 4, 3, 997, 0.70710678 * Scale, 0},
    {"SurroundRightOnly", 5, 4, 997, 0, 0.70710678 * Scale},
    {"FrontLeftOnly", 0, 0, 997, Scale, 0},
};

class SurroundTest : public MusicFormsTest, public ::testing::WithParamInterface<SurroundCase> {};

TEST_P(SurroundTest, FoldsEveryChannel) {
  const SurroundCase& c = GetParam();
  const std::string path = Folder + "/" + c.name + ".ogg";
  constexpr int Rate = 44100;
  const std::vector<float> samples = SineOn(Rate, 6, Rate, c.frequency, {c.sourceChannel});
  ASSERT_EQ(fixtures::EncodeFile(path, fixtures::CodecVorbis, Rate, 6, samples, 384000), "");
  // The file as libvorbisfile reads it: six channels, the tone in the one expected; that channel
  // as it decodes (the encoder's loss aside) is what the fold is measured against.
  OggVorbis_File file;
  ASSERT_EQ(ov_fopen(path.c_str(), &file), 0);
  ASSERT_EQ(ov_info(&file, -1)->channels, 6);
  std::vector<double> energy(6, 0.0);
  std::vector<float> source;  // the tone's channel, twice over as stereo
  float** planes = nullptr;
  int link = 0;
  for (long got; (got = ov_read_float(&file, &planes, 4096, &link)) > 0;)
    for (long i = 0; i < got; ++i) {
      for (int ch = 0; ch < 6; ++ch) energy[ch] += planes[ch][i] * planes[ch][i];
      source.push_back(planes[c.vorbisChannel][i]);
      source.push_back(planes[c.vorbisChannel][i]);
    }
  ov_clear(&file);
  for (int ch = 0; ch < 6; ++ch) {
    if (ch == c.vorbisChannel) continue;
    ASSERT_LT(energy[ch], 0.01 * energy[c.vorbisChannel]) << "channel " << ch;
  }

  int rate = 0;
  std::int64_t declared = 0;
  const std::vector<float> pcm = DecodeAll(path, &rate, &declared);
  ASSERT_EQ(rate, Rate);
  ASSERT_EQ(pcm.size(), source.size());
  const std::int64_t from = Rate / 10, to = Rate - Rate / 10;
  const double tone = Amplitude(source, 0, from, to, c.frequency, Rate);
  EXPECT_NEAR(tone, 0.5, 0.2);
  EXPECT_NEAR(Amplitude(pcm, 0, from, to, c.frequency, Rate), tone * c.leftGain, 0.02 * tone * c.leftGain + 1e-3);
  EXPECT_NEAR(Amplitude(pcm, 1, from, to, c.frequency, Rate), tone * c.rightGain, 0.02 * tone * c.rightGain + 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Vorbis51, SurroundTest, ::testing::ValuesIn(SurroundCases), test_support::CaseName());

}  // namespace
