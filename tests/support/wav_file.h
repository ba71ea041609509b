// A 16-bit stereo PCM WAV file written from a function of the frame index, for tests that need
// music or a clap of a known shape and length.
#pragma once
#include <cstdio>
#include <string>

namespace test_support {

// Writes `frames` frames at `rate`; frame i holds sample(i) (the low 16 bits) on both channels.
template <class Sample>
bool WriteStereoWav(const std::string& path, int rate, unsigned frames, Sample sample) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  auto put16 = [f](unsigned v) { std::fputc(v & 0xFF, f), std::fputc((v >> 8) & 0xFF, f); };
  auto put32 = [&](unsigned v) { put16(v & 0xFFFF), put16(v >> 16); };
  std::fwrite("RIFF", 1, 4, f);
  put32(36 + frames * 4);
  std::fwrite("WAVEfmt ", 1, 8, f);
  put32(16);
  put16(1);
  put16(2);
  put32(rate);
  put32(rate * 4);
  put16(4);
  put16(16);
  std::fwrite("data", 1, 4, f);
  put32(frames * 4);
  for (unsigned i = 0; i < frames; ++i) {
    const unsigned value = static_cast<unsigned>(sample(i)) & 0xFFFF;
    put16(value);
    put16(value);
  }
  return std::fclose(f) == 0;
}

}  // namespace test_support
