// Handle rules: invalid and released handles do nothing, handles are not reused, the table's limit;
// files that are not media, and truncated ones, give -1 or a sound that plays without harm.
#include <climits>
#include <cmath>

#include "tests/sound/audio_test_base.h"
#include "tests/support/case_name.h"

namespace {

using HandleTest = AudioTest;

// Every call on `handle` is refused and changes nothing.
void ExpectRefused(int handle) {
  EXPECT_EQ(PlaySoundHandle(handle, 1), -1) << handle;
  EXPECT_EQ(PlaySoundHandle(handle, 0), -1) << handle;
  EXPECT_EQ(SetSoundPosition(handle, 10), -1) << handle;
  EXPECT_EQ(StopSoundHandle(handle), -1) << handle;
  EXPECT_EQ(IsSoundPlaying(handle), 0) << handle;
  EXPECT_EQ(DeleteSound(handle), -1) << handle;
  EXPECT_EQ(FirstMixedSourceFrame(handle), -1) << handle;
  EXPECT_EQ(FirstMixedTicks(handle), -1) << handle;
  EXPECT_EQ(MixedFramesSincePlay(handle), 0) << handle;
  EXPECT_EQ(StreamedFramesReady(handle), 0) << handle;
}

// Loads one real sound first, so the table is not empty, and then probes handles around it:
// negatives, zero, small numbers, the handle just past it, one that differs from it by MaxSounds,
// and the int limits.
TEST_F(HandleTest, HandlesThatWereNeverGivenAreRefused) {
  const int sound = LoadSound(Wav("level.wav", std::vector<float>(2 * 1000, 0.25f)), 3);
  ASSERT_GE(sound, 0);
  for (int handle : {-1, -2, 0, 1, MaxSounds - 1, sound + 1, sound + MaxSounds, INT_MAX, INT_MIN})
    ExpectRefused(handle);
  // The real handle still plays after all those refused calls, which shows none of them touched
  // its state.
  EXPECT_EQ(PlaySoundHandle(sound, 1), 0);
}

TEST_F(HandleTest, ReleasedHandlesStayInvalidWhenTheirSlotIsReused) {
  // At 20000 frames the sound is still playing after the 200 frames mixed below.
  const std::string path = Wav("level.wav", std::vector<float>(2 * 20000, 0.25f));
  const int first = LoadSound(path, 3);
  ASSERT_GE(first, 0);
  PlaySoundHandle(first, 1);
  EXPECT_EQ(DeleteSound(first), 0);
  ExpectRefused(first);
  const int second = LoadSound(path, 3);
  ASSERT_GE(second, 0);
  // The second load may take the freed slot, yet it must get a handle different from the first.
  EXPECT_NE(second, first);
  PlaySoundHandle(second, 1);
  Mix(100);
  // A stale handle must not reach the sound now in its slot: that sound keeps playing at its level
  // of 0.25.
  EXPECT_EQ(StopSoundHandle(first), -1);
  EXPECT_EQ(IsSoundPlaying(second), 1);
  EXPECT_FLOAT_EQ(Mix(100)[0], 0.25f);
}

TEST_F(HandleTest, StopAudioReleasesEveryHandle) {
  const int sound = LoadSound(Wav("level.wav", std::vector<float>(2 * 1000, 0.25f)), 3);
  ASSERT_GE(sound, 0);
  // Restarting the audio drops every handle given before, even though that handle was never
  // deleted.
  StopAudio();
  StartAudio();
  ExpectRefused(sound);
}

TEST_F(HandleTest, TableHoldsMaxSoundsHandles) {
  const std::string path = Wav("level.wav", std::vector<float>(2 * 100, 0.25f));
  std::vector<int> handles;
  for (int i = 0; i < MaxSounds; ++i) handles.push_back(LoadSound(path, 3));
  for (int handle : handles) ASSERT_GE(handle, 0);
  // Sorting and then std::unique checks that all MaxSounds handles are distinct.
  std::sort(handles.begin(), handles.end());
  EXPECT_EQ(std::unique(handles.begin(), handles.end()), handles.end());
  // With the table full one more load gives -1, and freeing any one handle makes room again.
  EXPECT_EQ(LoadSound(path, 3), -1);
  EXPECT_EQ(DeleteSound(handles[7]), 0);
  EXPECT_GE(LoadSound(path, 3), 0);
}

// Rates outside 1000..384000 are refused; those at the limits play, resampled, from the top and
// from a frame.
TEST_F(HandleTest, RatesAtTheLimits) {
  for (const int rate : {999, 1000, 384000, 384001}) {
    // At least 3000 frames, so the start at frames / 2 has room after it; 1000 Hz gives 3000
    // frames and a start at 1500, and 384000 Hz gives 192000 frames and a start at 96000.
    const int frames = std::max(rate / 2, 3000);
    const int sound = LoadSound(Wav("rate.wav", std::vector<float>(2 * frames, 0.5f), 2, rate), 3);
    if (rate < MinSoundRate || rate > MaxSoundRate) {
      EXPECT_EQ(sound, -1) << rate;
      continue;
    }
    ASSERT_GE(sound, 0) << rate;
    // The first play runs from the top; then the position moves and a second play starts from
    // frames / 2, which FirstMixedSourceFrame must report.
    PlaySoundHandle(sound, 1);
    SetSoundPosition(sound, frames / 2);
    PlaySoundHandle(sound, 0);
    int start = 0;
    std::vector<float> out = MixUntilSounding(sound, &start);
    // 2000 more frames after the play starts sounding, so the loudest sample is taken from the
    // play itself.
    const std::vector<float> more = MixStreamed(sound, 2000);
    out.insert(out.end(), more.begin(), more.end());
    float loudest = 0;
    for (float v : out) {
      ASSERT_TRUE(std::isfinite(v));
      loudest = std::max(loudest, std::fabs(v));
    }
    // The file is a constant 0.5, so a peak above 0.4 shows resampling kept the level.
    EXPECT_GT(loudest, 0.4f) << rate;
    EXPECT_EQ(FirstMixedSourceFrame(sound), frames / 2) << rate;
    DeleteSound(sound);
  }
}

struct BadFileCase {
  const char* name;
  int mustFail;  // 1: LoadSound must give -1; 0: -1 or a sound that plays harmlessly
};

const BadFileCase BadFileCases[] = {
    {"Missing", 1},        {"Empty", 1},          {"Text", 1},          {"RandomBytes", 1},
    {"RiffNotWave", 1},    {"OggGarbage", 1},     {"Id3TagOnly", 1},    {"WavHeaderOnly", 0},
    {"WavHalf", 0},        {"VorbisHead", 0},     {"VorbisHalf", 0},    {"LongVorbisHalf", 0},
    {"OpusHead", 0},       {"OpusHalf", 0},       {"Mp3Head", 0},       {"Mp3Half", 0},
    {"LongMp3Half", 0},
};

class BadFileTest : public AudioTest, public ::testing::WithParamInterface<BadFileCase> {
 protected:
  // Writes the case's file; its path.
  std::string WriteCase(const std::string& name) {
    const std::string path = folder + "/" + name;
    const std::vector<float> tone = fixtures::Tone(Rate, 2, Rate);
    const std::vector<float> longTone = fixtures::Tone(8 * Rate, 2, Rate);
    // With bytes nonzero, keeps at most that many head bytes; otherwise keeps the given fraction,
    // so a 10000-byte file at 0.5 keeps 5000.
    auto cut = [&](const std::string& whole, double fraction, std::size_t bytes) {
      std::vector<char> data = fixtures::ReadHead(whole, std::filesystem::file_size(whole));
      data.resize(bytes ? std::min(bytes, data.size()) : static_cast<std::size_t>(data.size() * fraction));
      EXPECT_TRUE(fixtures::WriteBytes(path, data.data(), data.size()));
      return path;
    };
    // The path is never written, so the file does not exist.
    if (name == "Missing") return path;
    if (name == "Empty") return fixtures::WriteBytes(path, "", 0), path;
    if (name == "Text") {
      std::string text;
      for (int i = 0; i < 200; ++i) text += "#title:not a sound at all;\r\n";
      return fixtures::WriteBytes(path, text.data(), text.size()), path;
    }
    if (name == "RandomBytes" || name == "OggGarbage" || name == "RiffNotWave" || name == "Id3TagOnly") {
      std::vector<unsigned char> data(65536);
      unsigned state = 12345;
      // A fixed-seed linear congruential generator, keeping the top byte of each state, so each
      // run writes the same bytes.
      for (auto& b : data) b = static_cast<unsigned char>((state = state * 1103515245u + 12345u) >> 24);
      // The first byte is set so the random data never starts with a format signature; three cases
      // then overwrite the head.
      data[0] = 'x';
      if (name == "OggGarbage") std::memcpy(data.data(), "OggS", 4);
      if (name == "RiffNotWave") std::memcpy(data.data(), "RIFF\x10\0\0\0AVI LIST", 16);
      if (name == "Id3TagOnly") data.assign({'I', 'D', '3', 4, 0, 0, 0, 0, 8, 0});
      return fixtures::WriteBytes(path, data.data(), data.size()), path;
    }
    // rfind at position 0 is a prefix test.
    if (name.rfind("Wav", 0) == 0) {
      const std::string whole = Wav("whole.wav", tone);
      return name == "WavHeaderOnly" ? cut(whole, 0, 44) : cut(whole, 0.5, 0);
    }
    if (name.rfind("Vorbis", 0) == 0) {
      const std::string whole = Encoded("whole.ogg", fixtures::CodecVorbis, Rate, 2, tone);
      return name == "VorbisHead" ? cut(whole, 0, 300) : cut(whole, 0.5, 0);
    }
    // LongVorbisHalf does not start with "Vorbis", so it arrives here after the prefix test above.
    if (name == "LongVorbisHalf") return cut(Encoded("long.ogg", fixtures::CodecVorbis, Rate, 2, longTone), 0.5, 0);
    if (name.rfind("Opus", 0) == 0) {
      const std::string whole = Encoded("whole.opus", fixtures::CodecOpus, 48000, 2, fixtures::Tone(48000, 2, 48000));
      return name == "OpusHead" ? cut(whole, 0, 300) : cut(whole, 0.5, 0);
    }
    if (name.rfind("Mp3", 0) == 0) {
      const std::string whole = Encoded("whole.mp3", fixtures::CodecMp3, Rate, 2, tone);
      return name == "Mp3Head" ? cut(whole, 0, 700) : cut(whole, 0.5, 0);
    }
    // LongMp3Half is the only name left by this point.
    return cut(Encoded("long.mp3", fixtures::CodecMp3, Rate, 2, longTone), 0.5, 0);
  }
};

TEST_P(BadFileTest, GivesMinusOneOrPlaysHarmlessly) {
  const BadFileCase c = GetParam();
  const int sound = LoadSound(WriteCase(c.name), 3);
  if (c.mustFail) {
    EXPECT_EQ(sound, -1);
    return;
  }
  // For these cases a refused load is as good as a harmless play.
  if (sound < 0) return;
  // From the top, from the middle and from far past the end, overlapping.
  PlaySoundHandle(sound, 1);
  // Overlapping plays from the top, from frame 30000 and from 2^40, far past any end.
  SetSoundPosition(sound, 30000);
  PlaySoundHandle(sound, 0);
  SetSoundPosition(sound, 1LL << 40);
  PlaySoundHandle(sound, 0);
  // Each play through the worker has its pre-fill, or has found the file's end, before the mix.
  WaitUntilStreamed(sound, 1);
  const std::vector<float> out = Mix(2 * Rate);
  // Every mixed sample must be finite and within [-1, 1].
  for (float v : out) {
    ASSERT_TRUE(std::isfinite(v));
    ASSERT_LE(std::fabs(v), 1.0f);
  }
  EXPECT_EQ(DeleteSound(sound), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, BadFileTest, ::testing::ValuesIn(BadFileCases),
                         test_support::CaseName());

}  // namespace
