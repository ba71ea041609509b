// Ogg Vorbis files through libvorbisfile.
#include <vorbis/vorbisfile.h>

#include <cstdio>

#include "platform/sdl/sound_decoder.h"
#include "platform/sdl/vorbis_setup.h"
#include "platform/system.h"

namespace {
OggVorbis_File* VorbisOf(SoundDecoder* decoder) { return static_cast<OggVorbis_File*>(decoder->library); }

// Index of the right front channel among `channels` in Vorbis channel order (L, C, R for 3, 5-8).
int RightChannel(int channels) {
  if (channels == 1) return 0;
  if (channels == 2 || channels == 4) return 1;
  return 2;
}
}  // namespace

int OpenVorbisFile(const std::string& path, SoundDecoder* decoder) {
  std::FILE* stream = std::fopen(path.c_str(), "rb");
  if (!stream) return -1;
  std::string refusal = CheckVorbisLinks(stream);
  auto* file = new OggVorbis_File;
  int opened = -1;
  if (refusal.empty() && std::fseek(stream, 0, SEEK_SET) == 0) {
    BeginVorbisOpen();
    opened = ov_open(stream, file, nullptr, 0);  // owns the stream once it succeeds
    refusal = EndVorbisOpen();
  }
  if (opened != 0) {
    if (!refusal.empty()) WriteLog("Sound: " + path + " refused: " + refusal);
    std::fclose(stream);
    delete file;
    return -1;
  }
  const vorbis_info* info = ov_info(file, -1);
  if (!info || info->rate <= 0 || info->channels <= 0) {
    ov_clear(file);
    delete file;
    return -1;
  }
  decoder->kind = DecoderVorbis;
  decoder->library = file;
  decoder->rate = static_cast<int>(info->rate);
  const ogg_int64_t total = ov_pcm_total(file, -1);
  decoder->totalFrames = total >= 0 ? total : -1;
  return 0;
}

// Chained files keep the first link's rate; more than two channels keep the front pair.
int ReadVorbis(SoundDecoder* decoder, float* out, int frames) {
  OggVorbis_File* file = VorbisOf(decoder);
  for (int attempt = 0; attempt < 64; ++attempt) {
    float** planes = nullptr;
    int link = 0;
    const long got = ov_read_float(file, &planes, frames, &link);
    if (got == OV_HOLE) continue;  // a gap in the stream; the data goes on after it
    if (got <= 0) return 0;
    const vorbis_info* info = ov_info(file, link);
    const int right = RightChannel(info ? info->channels : 1);
    for (long i = 0; i < got; ++i) {
      out[2 * i] = planes[0][i];
      out[2 * i + 1] = planes[right][i];
    }
    return static_cast<int>(got);
  }
  return 0;
}

int SeekVorbis(SoundDecoder* decoder, std::int64_t frame) {
  return ov_pcm_seek(VorbisOf(decoder), frame) == 0 ? 0 : -1;
}

void CloseVorbis(SoundDecoder* decoder) {
  OggVorbis_File* file = VorbisOf(decoder);
  ov_clear(file);
  delete file;
  decoder->library = nullptr;
}
