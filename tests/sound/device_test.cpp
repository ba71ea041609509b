// The device: a machine without one runs silently and says so once in the log; the real callback
// mixes plays; long files load without being decoded first.
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "platform/clock.h"
#include "platform/system.h"
#include "tests/sound/audio_test_base.h"

namespace {

// Runs with SDL_AUDIODRIVER naming a driver that does not exist; restores the dummy driver after.
class NoDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "nonexistent", 1);
    folder = fixtures::MakeTempFolder("no-device-test");
  }
  void TearDown() override {
    StopAudio();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::filesystem::remove_all(folder);
  }
  std::string folder;
};

TEST_F(NoDeviceTest, EveryCallSucceedsSilently) {
  StartAudio();
  EXPECT_EQ(AudioDeviceOpen(), 0);
  EXPECT_EQ(AudioDeviceRate(), 0);
  EXPECT_EQ(AudioBufferFrames(), 0);
  const std::string wav = folder + "/level.wav";
  ASSERT_TRUE(fixtures::WriteWav(wav, 44100, 2, fixtures::WavFloat, std::vector<float>(2 * 4000, 0.5f)));
  const std::string ogg = folder + "/music.ogg";
  ASSERT_EQ(fixtures::EncodeFile(ogg, fixtures::CodecVorbis, 44100, 2, fixtures::Tone(8 * 44100, 2, 44100), 128000), "");
  for (const std::string& path : {wav, ogg}) {
    const int sound = LoadSound(path, 3);
    ASSERT_GE(sound, 0) << path;
    EXPECT_EQ(PlaySoundHandle(sound, 1), 0);
    EXPECT_EQ(SetSoundPosition(sound, 1000), 0);
    EXPECT_EQ(PlaySoundHandle(sound, 0), 0);
    EXPECT_EQ(IsSoundPlaying(sound), 0);
    std::vector<float> out(2 * 512, 1.0f);
    MixForTest(out.data(), 512);
    for (float v : out) ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(FirstMixedSourceFrame(sound), -1);
    EXPECT_EQ(StopSoundHandle(sound), 0);
    EXPECT_EQ(DeleteSound(sound), 0);
    EXPECT_EQ(DeleteSound(sound), -1);
  }
  const std::string text = folder + "/text.wav";
  ASSERT_TRUE(fixtures::WriteBytes(text, "not a sound", 11));
  EXPECT_EQ(LoadSound(text, 3), -1);
}

TEST_F(NoDeviceTest, TheLogSaysItOnce) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
  ASSERT_EQ(chdir(folder.c_str()), 0);
  SetLogOutput(1);
  const int started = InitializePlatform();
  if (started == 0) {
    const std::string wav = folder + "/level.wav";
    fixtures::WriteWav(wav, 44100, 2, fixtures::WavFloat, std::vector<float>(2 * 4000, 0.5f));
    for (int i = 0; i < 3; ++i) {
      const int sound = LoadSound(wav, 3);
      PlaySoundHandle(sound, 1);
      StopSoundHandle(sound);
      DeleteSound(sound);
    }
    ShutdownPlatform();
  }
  ASSERT_EQ(chdir(previous), 0);
  ASSERT_EQ(started, 0);
  std::ifstream log(folder + "/log.txt");
  int mentions = 0;
  for (std::string line; std::getline(log, line);) mentions += line.find("without sound") != std::string::npos;
  EXPECT_EQ(mentions, 1);
}

using DeviceTest = AudioTest;

// The device's own callback (the dummy driver runs it in real time) mixes a play from memory in
// the first callback that starts after the call, counted in device frames, so however late a busy
// machine runs it; the play sounds until its last frame is mixed.
TEST_F(DeviceTest, TheCallbackMixesPlays) {
  EXPECT_EQ(AudioBufferFrames(), 512);
  PauseAudioDevice(0);
  const int length = 44100;
  const int sound = LoadSound(Wav("level.wav", std::vector<float>(2 * length, 0.5f)), 3);
  ASSERT_GE(sound, 0);
  const int before = GetMilliseconds();
  PlaySoundHandle(sound, 1);
  const std::int64_t framesAtCall = DeviceFramesMixedSoFar();
  while (MixedFramesSincePlay(sound) < 4096)
    if (!WaitFor("4096 frames of the play from the device's callback")) break;
  // The state stands still from here: only MixForTest mixes.
  PauseAudioDevice(1);
  const std::int64_t mixed = MixedFramesSincePlay(sound);
  EXPECT_GE(mixed, 4096);
  EXPECT_EQ(FirstMixedSourceFrame(sound), 0);
  EXPECT_GE(FirstMixedTicks(sound) & 0x7FFFFFFF, before);
  EXPECT_LE(FirstMixedDeviceFrame(sound), framesAtCall) << "a device callback passed the play over";
  // A machine that stalled the test for the whole second after the wait saw the play end.
  EXPECT_EQ(IsSoundPlaying(sound), mixed < length ? 1 : 0) << mixed << " frames mixed";
  if (mixed < length) {
    Mix(static_cast<int>(length - mixed - 1));
    EXPECT_EQ(IsSoundPlaying(sound), 1) << "one frame before the end";
    Mix(1);
  }
  EXPECT_EQ(MixedFramesSincePlay(sound), length);
  EXPECT_EQ(IsSoundPlaying(sound), 0);
}

// A three-minute music file loads without being decoded first (it streams as it plays).
TEST_F(DeviceTest, LongMusicLoadsFast) {
  const int seconds = 180;
  std::vector<float> music = fixtures::Tone(static_cast<std::int64_t>(seconds) * Rate, 2, Rate);
  for (std::size_t i = 0; i < music.size(); i += 2) music[i] *= 0.5f + 0.5f * std::sin(i * 1e-5f);
  const std::string paths[] = {Encoded("music.ogg", fixtures::CodecVorbis, Rate, 2, music),
                               Encoded("music.mp3", fixtures::CodecMp3, Rate, 2, music)};
  for (const std::string& path : paths) {
    double best = 1e9;
    for (int attempt = 0; attempt < 3; ++attempt) {
      const auto start = std::chrono::steady_clock::now();
      const int sound = LoadSound(path, 3);
      best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      ASSERT_GE(sound, 0);
      DeleteSound(sound);
    }
    EXPECT_LT(best, 50.0) << path;
    // And it still plays from a point deep in the file at once.
    const int sound = LoadSound(path, 3);
    SetSoundPosition(sound, static_cast<std::int64_t>(170) * Rate);
    PlaySoundHandle(sound, 0);
    int start = 0;
    MixUntilSounding(sound, &start);
    EXPECT_EQ(FirstMixedSourceFrame(sound), 170 * Rate) << path;
    DeleteSound(sound);
  }
}

}  // namespace
