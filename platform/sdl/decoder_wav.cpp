// WAV files through SDL's reader, converted to stereo float at load.
#include <SDL.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/sdl/sound_decoder.h"

namespace {
// One sample of SDL format `format` at `p`, scaled to -1..1.
float WavSample(const Uint8* p, SDL_AudioFormat format) {
  const bool big = SDL_AUDIO_ISBIGENDIAN(format);
  const int bits = SDL_AUDIO_BITSIZE(format);
  if (bits == 8) {
    if (SDL_AUDIO_ISSIGNED(format)) return static_cast<Sint8>(p[0]) / 128.0f;
    return (p[0] - 128) / 128.0f;
  }
  if (bits == 16) {
    Uint16 raw;
    std::memcpy(&raw, p, 2);
    raw = big ? SDL_SwapBE16(raw) : SDL_SwapLE16(raw);
    return static_cast<Sint16>(raw) / 32768.0f;
  }
  Uint32 raw;
  std::memcpy(&raw, p, 4);
  raw = big ? SDL_SwapBE32(raw) : SDL_SwapLE32(raw);
  if (SDL_AUDIO_ISFLOAT(format)) {
    float value;
    std::memcpy(&value, &raw, 4);
    return value;
  }
  return static_cast<float>(static_cast<Sint32>(raw) / 2147483648.0);
}

// The file's bytes, with every RIFF chunk that claims more than the file holds cut to what it
// holds (as a cut-off recording is read), so that SDL allocates no more than the file's size.
// Empty when the file cannot be read or is 2 GB or more (SDL reads memory of an int's size).
std::vector<unsigned char> ReadWavBytes(const std::string& path) {
  std::vector<unsigned char> bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return bytes;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long size = std::ftell(file);
    if (size > 0 && size <= INT_MAX && std::fseek(file, 0, SEEK_SET) == 0) {
      bytes.resize(static_cast<std::size_t>(size));
      if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) bytes.clear();
    }
  }
  std::fclose(file);
  const auto fit = [&bytes](std::size_t at) {
    const std::size_t left = bytes.size() - at - 8;
    Uint32 stored = 0;
    std::memcpy(&stored, &bytes[at + 4], 4);
    std::size_t length = SDL_SwapLE32(stored);
    if (length > left) {
      length = left;
      stored = SDL_SwapLE32(static_cast<Uint32>(left));
      std::memcpy(&bytes[at + 4], &stored, 4);
    }
    return length;
  };
  if (bytes.size() < 12) return bytes;
  fit(0);
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::size_t length = fit(at);
    at += 8 + length + (length & 1);
  }
  return bytes;
}
}  // namespace

// More than two channels: the first two (front left and right in WAV order) are kept.
int LoadWavFile(const std::string& path, std::vector<float>* pcm, int* rate) {
  SDL_AudioSpec wav;
  Uint8* data = nullptr;
  Uint32 bytes = 0;
  {
    std::vector<unsigned char> file = ReadWavBytes(path);
    if (file.empty()) return -1;
    if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1, &wav, &data, &bytes))
      return -1;
  }
  const int sampleBytes = SDL_AUDIO_BITSIZE(wav.format) / 8;
  const int channels = wav.channels;
  if (wav.freq <= 0 || channels <= 0 || (sampleBytes != 1 && sampleBytes != 2 && sampleBytes != 4)) {
    SDL_FreeWAV(data);
    return -1;
  }
  const std::size_t frameBytes = static_cast<std::size_t>(sampleBytes) * channels;
  const std::size_t frames = bytes / frameBytes;
  pcm->resize(frames * 2);
  for (std::size_t i = 0; i < frames; ++i) {
    const Uint8* frame = data + i * frameBytes;
    const float left = WavSample(frame, wav.format);
    (*pcm)[2 * i] = left;
    (*pcm)[2 * i + 1] = channels > 1 ? WavSample(frame + sampleBytes, wav.format) : left;
  }
  SDL_FreeWAV(data);
  *rate = wav.freq;
  return 0;
}
