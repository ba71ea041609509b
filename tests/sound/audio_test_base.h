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
    folder = fixtures::MakeTempFolder("sound-test");
  }
  void TearDown() override {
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

  // Mixes in small steps until the latest play of `sound` has sounded (the worker pre-fills plays
  // that stream or resample); the frames mixed, and in *start the index of the play's first frame.
  // Gives up after 30 s, which only a play that never sounds takes, even on a busy machine.
  static std::vector<float> MixUntilSounding(int sound, int* start) {
    std::vector<float> out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (MixedFramesSincePlay(sound) == 0 && std::chrono::steady_clock::now() < deadline) {
      if (StreamedFramesReady(sound) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const std::vector<float> part = Mix(64);
      out.insert(out.end(), part.begin(), part.end());
    }
    *start = static_cast<int>(out.size() / 2 - MixedFramesSincePlay(sound));
    return out;
  }

  // Mixes `frames` frames, never faster than the worker fills the latest play of `sound`: before
  // each step it waits until the step is ready or the worker has reached the stream's end. A busy
  // machine may keep the worker off a core for long, so only a stall of 10 s ends a wait early.
  static std::vector<float> MixStreamed(int sound, int frames) {
    std::vector<float> out;
    while (static_cast<int>(out.size() / 2) < frames) {
      const int step = std::min(256, frames - static_cast<int>(out.size() / 2));
      int ready = StreamedFramesReady(sound);
      auto changed = std::chrono::steady_clock::now();
      while (ready >= 0 && ready < step && IsSoundPlaying(sound) && StreamReachedEnd(sound) == 0 &&
             std::chrono::steady_clock::now() - changed < std::chrono::seconds(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const int now = StreamedFramesReady(sound);
        if (now != ready) changed = std::chrono::steady_clock::now();
        ready = now;
      }
      const std::vector<float> part = Mix(step);
      out.insert(out.end(), part.begin(), part.end());
    }
    return out;
  }

  std::string folder;
};
