// WAV forms through the sound decoders: each encoding read back as the samples it stores, the
// multichannel layouts folded to stereo at their pitch and length, and ADPCM, A-law and mu-law
// against FFmpeg's own decoder.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sdl/sound_decoder.h"
#include "tests/sound/hostile_music_files.h"
#include "tests/sound/sound_fixtures.h"
#include "tests/sound/wav_bytes.h"
#include "tests/support/case_name.h"

namespace {

using wavbytes::Layout;

constexpr double Pi = 3.14159265358979323846;
constexpr double ToneHz = 997.0;

// The whole file through OpenSoundFile as interleaved stereo; its rate and declared length.
struct Decoded {
  bool opened = false;
  int rate = 0;
  std::int64_t declared = -1;
  std::vector<float> stereo;
};

Decoded DecodeWhole(const std::string& path) {
  Decoded out;
  SoundDecoder decoder;
  if (OpenSoundFile(path, &decoder) != 0) return out;
  out.opened = true;
  out.rate = decoder.rate;
  out.declared = decoder.totalFrames;
  DecodeUpTo(&decoder, &out.stereo, std::int64_t{1} << 30);
  CloseSoundDecoder(&decoder);
  return out;
}

class WavTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Folder = fixtures::MakeTempFolder("wav-test"); }
  static void TearDownTestSuite() { std::filesystem::remove_all(Folder); }
  static std::string Write(const std::string& name, const hostile::Bytes& bytes) {
    const std::string path = Folder + "/" + name + ".wav";
    EXPECT_TRUE(hostile::WriteBytes(path, bytes));
    return path;
  }
  static std::string Folder;
};
std::string WavTest::Folder;

// Encodings of one or two channels: every sample back as the file stores it, exact to the float.
struct FormCase {
  const char* name;
  Layout layout;
};

const FormCase FormCases[] = {
    {"pcm 8-bit mono", {wavbytes::Pcm, 8, 1, 22050}},
    {"pcm 16-bit stereo", {wavbytes::Pcm, 16, 2, 44100}},
    {"pcm 24-bit stereo", {wavbytes::Pcm, 24, 2, 48000}},
    {"pcm 32-bit mono", {wavbytes::Pcm, 32, 1, 8000}},
    {"float 32-bit stereo", {wavbytes::Float, 32, 2, 44100}},
    {"float 64-bit stereo", {wavbytes::Float, 64, 2, 44100}},
    {"float 64-bit mono", {wavbytes::Float, 64, 1, 96000}},
    {"extensible pcm 16-bit stereo", {wavbytes::Pcm, 16, 2, 44100, true, 0x3}},
    {"extensible pcm 24-bit mono", {wavbytes::Pcm, 24, 1, 32000, true, 0x4}},
    {"extensible float 32-bit stereo", {wavbytes::Float, 32, 2, 48000, true, 0x3}},
    {"extensible float 64-bit stereo", {wavbytes::Float, 64, 2, 44100, true, 0x3}},
};

class WavFormTest : public WavTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(WavFormTest, SamplesAsStored) {
  const Layout& layout = GetParam().layout;
  constexpr int Frames = 30011;
  std::vector<double> samples(static_cast<std::size_t>(Frames) * layout.channels);
  for (int i = 0; i < Frames; ++i)
    for (int c = 0; c < layout.channels; ++c)
      samples[i * layout.channels + c] = fixtures::ToneSample(i, c, layout.rate) * (c == 0 ? 1.9 : 1.0);
  const std::string path = Write(test_support::TestName(GetParam().name), wavbytes::Wav(layout, samples));
  const Decoded got = DecodeWhole(path);
  ASSERT_TRUE(got.opened);
  EXPECT_EQ(got.rate, layout.rate);
  EXPECT_EQ(got.declared, Frames);
  ASSERT_EQ(got.stereo.size(), 2u * Frames);
  double worst = 0;
  for (int i = 0; i < Frames; ++i)
    for (int side = 0; side < 2; ++side) {
      const double stored = wavbytes::Stored(layout, samples[i * layout.channels + (layout.channels == 1 ? 0 : side)]);
      worst = std::max(worst, std::fabs(got.stereo[2 * i + side] - stored));
    }
  EXPECT_LE(worst, 6e-8);  // a float's rounding of the stored value

  // A seek lands on its frame; one past the end has nothing to read.
  SoundDecoder decoder;
  ASSERT_EQ(OpenSoundFile(path, &decoder), 0);
  float frame[2];
  ASSERT_EQ(SeekSoundDecoder(&decoder, 12345), 0);
  ASSERT_EQ(ReadSoundDecoder(&decoder, frame, 1), 1);
  EXPECT_EQ(frame[0], got.stereo[2 * 12345]);
  EXPECT_EQ(frame[1], got.stereo[2 * 12345 + 1]);
  EXPECT_EQ(SeekSoundDecoder(&decoder, Frames + 5000), 0);
  EXPECT_EQ(ReadSoundDecoder(&decoder, frame, 1), 0);
  CloseSoundDecoder(&decoder);
}

INSTANTIATE_TEST_SUITE_P(Encodings, WavFormTest, ::testing::ValuesIn(FormCases), test_support::CaseName());

// Multichannel files with the tone in one channel and silence in the others. The fold gives each
// speaker its ITU-R BS.775 gain (front 1, centre and surrounds -3 dB, LFE -6 dB), scaled by one
// over the sum of one side's gains so that nothing clips; so the tone comes out on each side at
// 0.5 x that gain / the sum, at its pitch and for the file's length.
constexpr double Front = 1.0;
constexpr double Minus3 = 0.70710678;
constexpr double Lfe = 0.5;
constexpr double Sum51 = Front + Minus3 + Lfe + Minus3;     // L, C, LFE, BL (or SL)
constexpr double Sum71 = Front + Minus3 + Lfe + 2 * Minus3;  // L, C, LFE, BL, SL
constexpr double Sum30 = Front + Minus3;                     // L, C
constexpr double Sum40 = Front + 2 * Minus3;                 // L, C, back centre

struct LayoutCase {
  const char* name;
  Layout layout;
  int toneChannel;
  double left;   // gain of the tone channel on each side
  double right;
};

const LayoutCase LayoutCases[] = {
    {"5.1 extensible: centre", {wavbytes::Float, 32, 6, 48000, true, 0x3F}, 2, Minus3 / Sum51, Minus3 / Sum51},
    {"5.1 extensible: lfe", {wavbytes::Float, 32, 6, 48000, true, 0x3F}, 3, Lfe / Sum51, Lfe / Sum51},
    {"5.1 extensible: back left", {wavbytes::Float, 32, 6, 48000, true, 0x3F}, 4, Minus3 / Sum51, 0},
    {"5.1 extensible: back right", {wavbytes::Float, 32, 6, 48000, true, 0x3F}, 5, 0, Minus3 / Sum51},
    {"5.1 extensible: front left", {wavbytes::Float, 32, 6, 48000, true, 0x3F}, 0, Front / Sum51, 0},
    {"5.1 side mask: centre", {wavbytes::Pcm, 24, 6, 44100, true, 0x60F}, 2, Minus3 / Sum51, Minus3 / Sum51},
    {"5.1 side mask: side right", {wavbytes::Pcm, 24, 6, 44100, true, 0x60F}, 5, 0, Minus3 / Sum51},
    {"5.1 plain 16-bit: centre", {wavbytes::Pcm, 16, 6, 44100}, 2, Minus3 / Sum51, Minus3 / Sum51},
    {"5.1 plain 16-bit: lfe", {wavbytes::Pcm, 16, 6, 44100}, 3, Lfe / Sum51, Lfe / Sum51},
    {"5.1 float 64-bit: centre", {wavbytes::Float, 64, 6, 48000, true, 0x3F}, 2, Minus3 / Sum51, Minus3 / Sum51},
    {"7.1 extensible: centre", {wavbytes::Pcm, 16, 8, 48000, true, 0x63F}, 2, Minus3 / Sum71, Minus3 / Sum71},
    {"7.1 extensible: side left", {wavbytes::Pcm, 16, 8, 48000, true, 0x63F}, 6, Minus3 / Sum71, 0},
    {"3.0 extensible: centre", {wavbytes::Pcm, 16, 3, 22050, true, 0x7}, 2, Minus3 / Sum30, Minus3 / Sum30},
    // Masks other than the usual order of their channel count.
    {"L R C Cs extensible: centre", {wavbytes::Pcm, 16, 4, 44100, true, 0x107}, 2, Minus3 / Sum40, Minus3 / Sum40},
    {"L R C Cs extensible: back centre", {wavbytes::Pcm, 16, 4, 44100, true, 0x107}, 3, Minus3 / Sum40, Minus3 / Sum40},
    {"3 channels, mask of 2: third dropped", {wavbytes::Pcm, 16, 3, 44100, true, 0x3}, 2, 0, 0},
};

// Amplitude of the tone in one side of `stereo` at `rate`, and the RMS of what is left once that
// tone is taken away (noise, or another pitch).
struct ToneFit {
  double amplitude = 0;
  double residual = 0;
};

ToneFit FitTone(const std::vector<float>& stereo, int side, int rate) {
  const std::size_t frames = stereo.size() / 2;
  double s = 0, c = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    const double phase = 2 * Pi * ToneHz * static_cast<double>(i) / rate;
    s += stereo[2 * i + side] * std::sin(phase);
    c += stereo[2 * i + side] * std::cos(phase);
  }
  s *= 2.0 / frames, c *= 2.0 / frames;
  double squares = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    const double phase = 2 * Pi * ToneHz * static_cast<double>(i) / rate;
    const double d = stereo[2 * i + side] - (s * std::sin(phase) + c * std::cos(phase));
    squares += d * d;
  }
  return {std::hypot(s, c), std::sqrt(squares / frames)};
}

class WavLayoutTest : public WavTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(WavLayoutTest, FoldedAtPitchAndLength) {
  const LayoutCase& c = GetParam();
  const int frames = 2 * c.layout.rate + 17;  // 2 s: read into memory at load
  std::vector<double> samples(static_cast<std::size_t>(frames) * c.layout.channels, 0.0);
  for (int i = 0; i < frames; ++i)
    samples[i * c.layout.channels + c.toneChannel] = 0.5 * std::sin(2 * Pi * ToneHz * i / c.layout.rate);
  const Decoded got = DecodeWhole(Write(test_support::TestName(c.name), wavbytes::Wav(c.layout, samples)));
  ASSERT_TRUE(got.opened);
  EXPECT_EQ(got.rate, c.layout.rate);
  EXPECT_EQ(got.declared, frames);
  ASSERT_EQ(got.stereo.size(), 2u * frames);
  const double gains[2] = {c.left, c.right};
  for (int side = 0; side < 2; ++side) {
    const ToneFit fit = FitTone(got.stereo, side, got.rate);
    EXPECT_NEAR(fit.amplitude, 0.5 * gains[side], 0.002) << (side ? "right" : "left");
    EXPECT_LT(fit.residual, 2e-4) << (side ? "right" : "left");
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, WavLayoutTest, ::testing::ValuesIn(LayoutCases), test_support::CaseName());

// The samples of the file's audio as FFmpeg's own decoder gives them, interleaved; empty on failure.
std::vector<float> FfmpegDecode(const std::string& path, int* channels) {
  std::vector<float> out;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return out;
  const int index = avformat_find_stream_info(format, nullptr) < 0
                        ? -1
                        : av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  const AVCodec* codec = index < 0 ? nullptr : avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
  AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  if (context && avcodec_parameters_to_context(context, format->streams[index]->codecpar) >= 0 &&
      avcodec_open2(context, codec, nullptr) >= 0) {
    const auto take = [&] {
      while (avcodec_receive_frame(context, frame) == 0) {
        const int count = frame->ch_layout.nb_channels;
        *channels = count;
        for (int i = 0; i < frame->nb_samples; ++i)
          for (int c = 0; c < count; ++c) {
            const auto format = static_cast<AVSampleFormat>(frame->format);
            const std::int16_t* plane = reinterpret_cast<const std::int16_t*>(frame->data[av_sample_fmt_is_planar(format) ? c : 0]);
            out.push_back(plane[av_sample_fmt_is_planar(format) ? i : i * count + c] / 32768.0f);
          }
      }
    };
    while (av_read_frame(format, packet) >= 0) {
      if (packet->stream_index == index && avcodec_send_packet(context, packet) >= 0) take();
      av_packet_unref(packet);
    }
    avcodec_send_packet(context, nullptr);
    take();
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&context);
  avformat_close_input(&format);
  return out;
}

// Writes the tone with libsndfile's encoder of `subtype` (SF_FORMAT_*); false on failure.
bool EncodeWithLibsndfile(const std::string& path, int subtype, int channels, int rate, int frames) {
  SF_INFO info = {};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | subtype;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  const std::vector<float> tone = fixtures::Tone(frames, channels, rate);
  const bool written = sf_writef_float(file, tone.data(), frames) == frames;
  return sf_close(file) == 0 && written;
}

struct CodedCase {
  const char* name;
  int subtype;
  int channels;
  int rate;
};

const CodedCase CodedCases[] = {
    {"ima adpcm mono", SF_FORMAT_IMA_ADPCM, 1, 22050},
    {"ima adpcm stereo", SF_FORMAT_IMA_ADPCM, 2, 44100},
    {"ms adpcm mono", SF_FORMAT_MS_ADPCM, 1, 44100},
    {"ms adpcm stereo", SF_FORMAT_MS_ADPCM, 2, 48000},
    {"a-law mono", SF_FORMAT_ALAW, 1, 22050},
    {"mu-law stereo", SF_FORMAT_ULAW, 2, 44100},
};

class WavCodedTest : public WavTest, public ::testing::WithParamInterface<CodedCase> {};

// The file as FFmpeg decodes it, and the tone within ADPCM's error; a seek lands on its frame.
// FFmpeg's IMA decoder computes each step's difference by multiplication, the reference one (and
// libsndfile) by shifts, so the two drift apart by a few steps of 16 bits within a block.
TEST_P(WavCodedTest, AsFfmpegDecodesIt) {
  const CodedCase& c = GetParam();
  const std::string path = Folder + "/" + test_support::TestName(c.name) + ".wav";
  ASSERT_TRUE(EncodeWithLibsndfile(path, c.subtype, c.channels, c.rate, 3 * c.rate / 2));
  int channels = 0;
  const std::vector<float> reference = FfmpegDecode(path, &channels);
  ASSERT_EQ(channels, c.channels);
  const std::size_t frames = reference.size() / channels;
  ASSERT_GE(frames, 3u * c.rate / 2);
  const Decoded got = DecodeWhole(path);
  ASSERT_TRUE(got.opened);
  EXPECT_EQ(got.rate, c.rate);
  EXPECT_EQ(got.declared, static_cast<std::int64_t>(frames));
  ASSERT_EQ(got.stereo.size(), 2 * frames);
  double worst = 0;
  double squares = 0;
  double toneSquares = 0;
  for (std::size_t i = 0; i < frames; ++i)
    for (int side = 0; side < 2; ++side) {
      const int source = channels == 1 ? 0 : side;
      const double d = static_cast<double>(got.stereo[2 * i + side]) - reference[i * channels + source];
      worst = std::max(worst, std::fabs(d));
      squares += d * d;
      if (i < 3u * c.rate / 2) {
        const double d = got.stereo[2 * i + side] - fixtures::ToneSample(i, source, c.rate);
        toneSquares += d * d;
      }
    }
  EXPECT_LT(worst, 0.01);
  EXPECT_LT(std::sqrt(squares / (2.0 * frames)), 0.002);
  EXPECT_LT(std::sqrt(toneSquares / (3.0 * c.rate)), 0.02);

  SoundDecoder decoder;
  ASSERT_EQ(OpenSoundFile(path, &decoder), 0);
  float frame[2];
  ASSERT_EQ(SeekSoundDecoder(&decoder, 23456), 0);
  ASSERT_EQ(ReadSoundDecoder(&decoder, frame, 1), 1);
  EXPECT_EQ(frame[0], got.stereo[2 * 23456]);
  EXPECT_EQ(frame[1], got.stereo[2 * 23456 + 1]);
  CloseSoundDecoder(&decoder);
}

INSTANTIATE_TEST_SUITE_P(Encodings, WavCodedTest, ::testing::ValuesIn(CodedCases), test_support::CaseName());

// Encodings the viewer never played stay refused, though libsndfile reads them.
TEST_F(WavTest, OtherEncodingsRefused) {
  for (const int subtype : {SF_FORMAT_GSM610, SF_FORMAT_G721_32}) {
    const std::string path = Folder + "/other" + std::to_string(subtype) + ".wav";
    ASSERT_TRUE(EncodeWithLibsndfile(path, subtype, 1, 8000, 8000));
    SoundDecoder decoder;
    EXPECT_EQ(OpenSoundFile(path, &decoder), -1) << subtype;
  }
}

}  // namespace
