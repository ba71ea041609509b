// Each decoder on small generated files: rate, exact length, content, and seeking exact to the frame.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "platform/sdl/sound_decoder.h"
#include "tests/sound/sound_fixtures.h"
#include "tests/support/case_name.h"

namespace {

struct DecoderCase {
  const char* name;
  int codec;          // -1: WAV; else a fixtures::Codec
  fixtures::WavFormat wavFormat;  // WAV rows only
  int rate;
  int channels;
  int frames;
  int bitRate;
  int expectedKind;
  double maxRmsError;   // of the whole decoded sound against the tone
  double maxSeekError;  // largest difference between a seek-and-read and the same frames read from the top
  int settleFrames;     // frames after a seek before that holds (the Opus decoder converges after a seek)
};

const DecoderCase DecoderCases[] = {
    {"WavU8Mono", -1, fixtures::WavU8, 22050, 1, 30011, 0, DecoderWav, 0.005, 0.0, 0},
    {"WavS16Stereo", -1, fixtures::WavS16, 44100, 2, 30011, 0, DecoderWav, 1e-4, 0.0, 0},
    {"WavS24Stereo", -1, fixtures::WavS24, 48000, 2, 30011, 0, DecoderWav, 1e-6, 0.0, 0},
    {"WavS32Mono", -1, fixtures::WavS32, 8000, 1, 30011, 0, DecoderWav, 1e-6, 0.0, 0},
    {"WavFloatStereo", -1, fixtures::WavFloat, 44100, 2, 30011, 0, DecoderWav, 1e-7, 0.0, 0},
    {"VorbisStereo", fixtures::CodecVorbis, fixtures::WavS16, 44100, 2, 30011, 128000, DecoderVorbis, 0.01, 1e-6, 0},
    {"VorbisMono", fixtures::CodecVorbis, fixtures::WavS16, 22050, 1, 30011, 64000, DecoderVorbis, 0.01, 1e-6, 0},
    {"OpusStereo", fixtures::CodecOpus, fixtures::WavS16, 48000, 2, 30011, 128000, DecoderOpus, 0.02, 0.02, 4800},
    {"OpusMono", fixtures::CodecOpus, fixtures::WavS16, 48000, 1, 30011, 64000, DecoderOpus, 0.02, 0.02, 4800},
    {"Mp3Stereo", fixtures::CodecMp3, fixtures::WavS16, 44100, 2, 30011, 192000, DecoderMp3, 0.015, 1e-6, 0},
    {"Mp3Mono", fixtures::CodecMp3, fixtures::WavS16, 22050, 1, 30011, 64000, DecoderMp3, 0.02, 1e-6, 0},
};

// RMS difference of stereo `frames` from the case's tone starting at frame `first` + `shift`.
double ToneError(const DecoderCase& c, const std::vector<float>& frames, std::int64_t first, int shift) {
  const std::size_t count = frames.size() / 2;
  double squares = 0;
  for (std::size_t i = 0; i < count; ++i)
    for (int ch = 0; ch < 2; ++ch) {
      const double d = frames[2 * i + ch] - fixtures::ToneSample(first + shift + i, c.channels == 1 ? 0 : ch, c.rate);
      squares += d * d;
    }
  return std::sqrt(squares / (2.0 * count));
}

class DecoderTest : public ::testing::TestWithParam<DecoderCase> {
 protected:
  static void SetUpTestSuite() { Folder = fixtures::MakeTempFolder("decoder-test"); }
  static void TearDownTestSuite() { std::filesystem::remove_all(Folder); }

  // Writes the case's tone file; its path.
  std::string WriteCase(const DecoderCase& c) {
    const std::vector<float> tone = fixtures::Tone(c.frames, c.channels, c.rate);
    if (c.codec < 0) {
      const std::string path = Folder + "/" + c.name + ".wav";
      EXPECT_TRUE(fixtures::WriteWav(path, c.rate, c.channels, c.wavFormat, tone));
      return path;
    }
    const std::string path = Folder + "/" + c.name + (c.codec == fixtures::CodecMp3 ? ".mp3" : ".ogg");
    EXPECT_EQ(fixtures::EncodeFile(path, static_cast<fixtures::Codec>(c.codec), c.rate, c.channels, tone, c.bitRate), "");
    return path;
  }

  static std::string Folder;
};
std::string DecoderTest::Folder;

TEST_P(DecoderTest, LengthContentAndSeek) {
  const DecoderCase& c = GetParam();
  const std::string path = WriteCase(c);
  SoundDecoder decoder;
  ASSERT_EQ(OpenSoundFile(path, &decoder), 0);
  EXPECT_EQ(decoder.kind, c.expectedKind);
  EXPECT_EQ(decoder.rate, c.rate);
  EXPECT_EQ(decoder.totalFrames, c.frames);

  std::vector<float> all;
  EXPECT_EQ(DecodeUpTo(&decoder, &all, c.frames + 1), c.frames);
  ASSERT_EQ(all.size(), 2u * c.frames);
  EXPECT_LT(ToneError(c, all, 0, 0), c.maxRmsError);

  // Seek to frames across the file, including the first and the last, and read on from there.
  constexpr int Window = 700;
  for (const int target : {0, 1, 12345, 20000, c.frames - Window, c.frames - 1}) {
    ASSERT_EQ(SeekSoundDecoder(&decoder, target), 0) << target;
    std::vector<float> part(2 * (c.settleFrames + Window));
    const int wanted = std::min(c.settleFrames + Window, c.frames - target);
    int got = 0;
    while (got < c.settleFrames + Window) {
      const int n = ReadSoundDecoder(&decoder, part.data() + 2 * got, c.settleFrames + Window - got);
      if (n == 0) break;
      got += n;
    }
    EXPECT_EQ(got, wanted) << "seek to " << target;
    if (got <= c.settleFrames) continue;
    const int from = target + c.settleFrames;
    part.erase(part.begin(), part.begin() + 2 * c.settleFrames);
    part.resize(2 * (got - c.settleFrames));
    double worst = 0;
    for (std::size_t i = 0; i < part.size(); ++i)
      worst = std::max(worst, static_cast<double>(std::fabs(part[i] - all[2 * from + i])));
    EXPECT_LE(worst, c.maxSeekError) << "seek to " << target;
    // The frames read are the tone at the target, and not at the frame beside it.
    if (part.size() >= 400) {
      const double here = ToneError(c, part, from, 0);
      const double beside = std::min(ToneError(c, part, from, -1), ToneError(c, part, from, 1));
      EXPECT_LT(here, 2 * c.maxRmsError) << "seek to " << target;
      EXPECT_LT(2 * here, beside) << "seek to " << target;
    }
  }
  EXPECT_EQ(ReadSoundDecoder(&decoder, all.data(), 10), 0);
  CloseSoundDecoder(&decoder);
  CloseSoundDecoder(&decoder);  // closing twice does nothing
}

INSTANTIATE_TEST_SUITE_P(Formats, DecoderTest, ::testing::ValuesIn(DecoderCases),
                         test_support::CaseName());

}  // namespace
