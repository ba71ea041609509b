// WAV files through libsndfile, read piece by piece like the other formats: PCM of 8 to 32 bits,
// 32- and 64-bit float, A-law, mu-law, IMA and MS ADPCM, each also as WAVE_FORMAT_EXTENSIBLE.
// More than two channels are folded to stereo by the file's channel mask.
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/common/bounded_math.h"
#include "platform/sdl/sound_decoder.h"
#include "platform/sdl/sound_downmix.h"
#include "platform/system.h"

namespace {
// Samples libsndfile reads at once; a multichannel file reads fewer frames per step.
constexpr int ScratchSamples = 4096;
// Most samples a second (channels x rate) a WAV file may ask to decode: 256 channels at 48 kHz,
// 32 at 384 kHz. Decoding costs 1 to 20 ns a sample, so a file at the limit plays on a few
// percent of a core and its in-memory decode at load stays well under a second.
constexpr std::int64_t MaxWavSamplesPerSecond = 256 * 48000;

struct WavSource {
  std::FILE* file = nullptr;
  std::int64_t bytes = 0;  // the file's size: libsndfile cuts a data chunk that claims more to it
  SNDFILE* sound = nullptr;
  StereoDownmix mix;
  float scratch[ScratchSamples];
};

WavSource* WavOf(SoundDecoder* decoder) { return static_cast<WavSource*>(decoder->library); }

// libsndfile's virtual I/O over the open file, read only.
sf_count_t WavLength(void* user) { return static_cast<WavSource*>(user)->bytes; }
sf_count_t WavSeek(sf_count_t offset, int whence, void* user) {
  std::FILE* file = static_cast<WavSource*>(user)->file;
  return fseeko(file, offset, whence) == 0 ? ftello(file) : -1;
}
sf_count_t WavRead(void* out, sf_count_t count, void* user) {
  return static_cast<sf_count_t>(std::fread(out, 1, static_cast<std::size_t>(count), static_cast<WavSource*>(user)->file));
}
sf_count_t WavWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t WavTell(void* user) { return ftello(static_cast<WavSource*>(user)->file); }

// The encodings played; libsndfile reads a few more (GSM 6.10, G.721, ...), which are refused.
bool PlayedEncoding(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_U8: case SF_FORMAT_PCM_S8: case SF_FORMAT_PCM_16: case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32: case SF_FORMAT_FLOAT: case SF_FORMAT_DOUBLE: case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW: case SF_FORMAT_IMA_ADPCM: case SF_FORMAT_MS_ADPCM:
      return true;
    default:
      return false;
  }
}

// The file's WAVE_FORMAT_EXTENSIBLE channel mask, rebuilt from the channel map libsndfile made of
// it (one speaker per channel, in the mask's bit order); 0 when the file has none.
std::uint32_t ChannelMask(SNDFILE* sound, int channels) {
  // libsndfile's names of the mask's bits, lowest first.
  static const int MaskSpeakers[] = {
      SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER, SF_CHANNEL_MAP_LFE,
      SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT, SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER,
      SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER, SF_CHANNEL_MAP_REAR_CENTER, SF_CHANNEL_MAP_SIDE_LEFT,
      SF_CHANNEL_MAP_SIDE_RIGHT, SF_CHANNEL_MAP_TOP_CENTER, SF_CHANNEL_MAP_TOP_FRONT_LEFT,
      SF_CHANNEL_MAP_TOP_FRONT_CENTER, SF_CHANNEL_MAP_TOP_FRONT_RIGHT, SF_CHANNEL_MAP_TOP_REAR_LEFT,
      SF_CHANNEL_MAP_TOP_REAR_CENTER, SF_CHANNEL_MAP_TOP_REAR_RIGHT};
  int map[MaxDownmixChannels] = {};
  if (sf_command(sound, SFC_GET_CHANNEL_MAP_INFO, map, static_cast<int>(channels * sizeof(int))) != SF_TRUE)
    return 0;
  std::uint32_t mask = 0;
  for (int c = 0; c < channels; ++c) {
    const int speaker = map[c] == SF_CHANNEL_MAP_FRONT_LEFT    ? SF_CHANNEL_MAP_LEFT
                        : map[c] == SF_CHANNEL_MAP_FRONT_RIGHT  ? SF_CHANNEL_MAP_RIGHT
                        : map[c] == SF_CHANNEL_MAP_FRONT_CENTER ? SF_CHANNEL_MAP_CENTER
                                                                : map[c];
    for (int bit = 0; bit < static_cast<int>(sizeof MaskSpeakers / sizeof MaskSpeakers[0]); ++bit)
      if (MaskSpeakers[bit] == speaker) mask |= std::uint32_t{1} << bit;
  }
  return mask;
}

void CloseWavSource(WavSource* wav) {
  if (wav->sound) sf_close(wav->sound);
  if (wav->file) std::fclose(wav->file);
  delete wav;
}
}  // namespace

int OpenWavFile(const std::string& path, SoundDecoder* decoder) {
  auto* wav = new WavSource;
  wav->file = std::fopen(path.c_str(), "rb");
  if (wav->file) wav->bytes = OpenFileBytes(wav->file);
  if (!wav->file || wav->bytes < 0 || std::fseek(wav->file, 0, SEEK_SET) != 0) {
    CloseWavSource(wav);
    return -1;
  }
  SF_VIRTUAL_IO io = {WavLength, WavSeek, WavRead, WavWrite, WavTell};
  SF_INFO info = {};
  wav->sound = sf_open_virtual(&io, SFM_READ, &info, wav);
  const int channels = info.channels;
  const int rate = info.samplerate;
  const int container = info.format & SF_FORMAT_TYPEMASK;
  if (!wav->sound || (container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX) || !PlayedEncoding(info.format) ||
      channels <= 0 || info.frames < 0 || rate < MinSoundRate || rate > MaxSoundRate) {
    CloseWavSource(wav);
    return -1;
  }
  std::string refusal;
  if (channels > MaxDownmixChannels)
    refusal = std::to_string(channels) + " channels, more than " + std::to_string(MaxDownmixChannels);
  else if (static_cast<std::int64_t>(channels) * rate > MaxWavSamplesPerSecond)
    refusal = std::to_string(channels) + " channels at " + std::to_string(rate) + " Hz, more than " +
              std::to_string(MaxWavSamplesPerSecond) + " samples a second";
  if (!refusal.empty()) {
    WriteLog("Sound: " + path + " refused: " + refusal);
    CloseWavSource(wav);
    return -1;
  }
  wav->mix = WavDownmix(channels, ChannelMask(wav->sound, channels));
  decoder->kind = DecoderWav;
  decoder->library = wav;
  decoder->rate = rate;
  decoder->totalFrames = info.frames;
  return 0;
}

int ReadWav(SoundDecoder* decoder, float* out, int frames) {
  WavSource* wav = WavOf(decoder);
  const int step = ScratchSamples / wav->mix.channels;
  int done = 0;
  while (done < frames) {
    const int wanted = std::min(step, frames - done);
    const sf_count_t got = sf_readf_float(wav->sound, wav->scratch, wanted);
    if (got <= 0) break;
    DownmixInterleaved(wav->mix, wav->scratch, static_cast<long>(got), out + 2 * done);
    done += static_cast<int>(got);
    if (got < wanted) break;
  }
  return done;
}

// A seek past the end lands at the end, which has nothing more to read.
int SeekWav(SoundDecoder* decoder, std::int64_t frame) {
  WavSource* wav = WavOf(decoder);
  const sf_count_t target = std::min<sf_count_t>(frame, decoder->totalFrames);
  return sf_seek(wav->sound, target, SEEK_SET) == target ? 0 : -1;
}

void CloseWav(SoundDecoder* decoder) {
  CloseWavSource(WavOf(decoder));
  decoder->library = nullptr;
}
