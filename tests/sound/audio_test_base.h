// A test fixture that opens the real backend's audio device on SDL's dummy driver, pauses its
// callback and pulls the mix through MixForTest, plus helpers shared by the sound tests.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/sound_hooks.h"
#include "platform/sdl/sound_state.h"
#include "platform/sound.h"
#include "tests/sound/sound_fixtures.h"

// Gain of frame i of a play's fade-in.
inline float FadeIn(int i) { return i < RampFrames ? (i + 1) / float(RampFrames + 1) : 1.0f; }

class AudioTest : public ::testing::Test {
 public:
  static constexpr int Rate = 44100;

 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    StartAudio();
    ASSERT_EQ(AudioDeviceOpen(), 1);
    ASSERT_EQ(AudioDeviceRate(), Rate);
    PauseAudioDevice(1);
    Waited = {};
    folder = fixtures::MakeTempFolder("sound-test");
  }
  void TearDown() override {
    // In the XML report (--gtest_output=xml): how close a loaded machine came to WaitLimit.
    RecordProperty("sound_wait_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Waited).count()));
    StopAudio();
    std::filesystem::remove_all(folder);
  }

  // Writes interleaved float samples as a WAV file in the test folder; its path.
  std::string Wav(const std::string& name, const std::vector<float>& samples, int channels = 2, int rate = Rate) {
    const std::string path = folder + "/" + name;
    EXPECT_TRUE(fixtures::WriteWav(path, rate, channels, fixtures::WavFloat, samples));
    return path;
  }

  // Encodes interleaved samples into the test folder; its path.
  std::string Encoded(const std::string& name, fixtures::Codec codec, int rate, int channels,
                      const std::vector<float>& samples) {
    const std::string path = folder + "/" + name;
    EXPECT_EQ(fixtures::EncodeFile(path, codec, rate, channels, samples, 160000), "");
    return path;
  }

  // `frames` stereo frames of the mix.
  static std::vector<float> Mix(int frames) {
    std::vector<float> out(2 * frames);
    MixForTest(out.data(), frames);
    return out;
  }

  // Sleeps a millisecond while the sound module has not reported `what` yet. The waits of one test
  // share WaitLimit: once they have taken it, this fails the test once, naming what never came,
  // and returns false at once from then on, so a play or stream that stops ends the test with a
  // message well before ctest's timeout (300 s). The limit is far beyond what a starved core needs.
  static bool WaitFor(const std::string& what) {
    if (Waited >= WaitLimit) return false;
    const auto before = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Waited += std::chrono::steady_clock::now() - before;
    if (Waited < WaitLimit) return true;
    ADD_FAILURE() << what << " never came (the test waited " << WaitLimit.count() << " s for the sound module in all)";
    return false;
  }

  // Waits until the worker holds `frames` frames ahead of the mixer for every play of `sound` that
  // goes through it (or its source has ended); false when that never came.
  static bool WaitUntilStreamed(int sound, int frames) {
    while (StreamedPlaysShortOf(sound, frames) > 0)
      if (!WaitFor("the worker's fill of " + std::to_string(frames) + " frames for every play of sound " +
                   std::to_string(sound)))
        return false;
    return true;
  }

  // Mixes in small steps until the latest play of `sound` has sounded (the worker pre-fills plays
  // that stream or resample); the frames mixed, and in *start the index of the play's first frame.
  static std::vector<float> MixUntilSounding(int sound, int* start) {
    std::vector<float> out;
    while (MixedFramesSincePlay(sound) == 0) {
      if (StreamedFramesReady(sound) == 0 && !WaitFor("the first sample of sound " + std::to_string(sound))) break;
      const std::vector<float> part = Mix(64);
      out.insert(out.end(), part.begin(), part.end());
    }
    *start = static_cast<int>(out.size() / 2 - MixedFramesSincePlay(sound));
    return out;
  }

  // Mixes `frames` frames, never faster than the worker fills the latest play of `sound`: before
  // each step it waits until the step is ready or the worker has reached the stream's end. Once
  // the test's waits have run out it mixes the rest without waiting, so the size is always right.
  static std::vector<float> MixStreamed(int sound, int frames) {
    std::vector<float> out;
    while (static_cast<int>(out.size() / 2) < frames) {
      const int step = std::min(256, frames - static_cast<int>(out.size() / 2));
      for (int ready = StreamedFramesReady(sound);
           ready >= 0 && ready < step && IsSoundPlaying(sound) && StreamReachedEnd(sound) == 0;
           ready = StreamedFramesReady(sound))
        if (!WaitFor("the worker's next " + std::to_string(step) + " frames of sound " + std::to_string(sound) +
                     " after " + std::to_string(out.size() / 2)))
          break;
      const std::vector<float> part = Mix(step);
      out.insert(out.end(), part.begin(), part.end());
    }
    return out;
  }

  // Time all the waits of one test may take together.
  static constexpr std::chrono::seconds WaitLimit{120};
  // Time the current test has waited so far; reset by SetUp.
  static inline std::chrono::steady_clock::duration Waited{};

  std::string folder;
};
