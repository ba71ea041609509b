// WAV files through SDL's reader, converted to stereo float at load.
#include <SDL.h>

#include <cstring>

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
}  // namespace

// More than two channels: the first two (front left and right in WAV order) are kept.
int LoadWavFile(const std::string& path, std::vector<float>* pcm, int* rate) {
  SDL_AudioSpec wav;
  Uint8* data = nullptr;
  Uint32 bytes = 0;
  if (!SDL_LoadWAV(path.c_str(), &wav, &data, &bytes)) return -1;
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
