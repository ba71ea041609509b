// The loudness of a loaded sound as the mixer plays it, for tests on the real sound backend.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "platform/sdl/sound_hooks.h"
#include "platform/sound.h"

namespace fixtures {

// Plays `sound` from the top and mixes a tenth of a second past its fade-in, each piece once the
// worker holds it (waiting at most 20 s a piece, for a busy machine); its loudness (RMS).
// *direct, when given: the play is mixed straight from memory.
inline double PlayedLoudness(int sound, bool* direct = nullptr) {
  EXPECT_EQ(PlaySoundHandle(sound, 1), 0);
  if (direct) *direct = StreamedFramesReady(sound) == -1;
  constexpr int Piece = 1024;
  std::vector<float> mix(2 * Piece);
  double sum = 0;
  for (int piece = 0; piece < 6; ++piece) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (StreamedFramesReady(sound) >= 0 && StreamedFramesReady(sound) < Piece &&
           !StreamReachedEnd(sound) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    MixForTest(mix.data(), Piece);
    if (piece > 0)
      for (float sample : mix) sum += sample * sample;
  }
  return std::sqrt(sum / (5.0 * 2 * Piece));
}

}  // namespace fixtures
