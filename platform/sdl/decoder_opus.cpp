// Ogg Opus files through libopusfile, always at 48000 frames per second.
#include <opusfile.h>

#include "platform/sdl/sound_decoder.h"

namespace {
constexpr int OpusRate = 48000;
OggOpusFile* OpusOf(SoundDecoder* decoder) { return static_cast<OggOpusFile*>(decoder->library); }
}  // namespace

int OpenOpusFile(const std::string& path, SoundDecoder* decoder) {
  int error = 0;
  OggOpusFile* file = op_open_file(path.c_str(), &error);
  if (!file) return -1;
  decoder->kind = DecoderOpus;
  decoder->library = file;
  decoder->rate = OpusRate;
  const ogg_int64_t total = op_pcm_total(file, -1);
  decoder->totalFrames = total >= 0 ? total : -1;
  return 0;
}

// More than two channels are mixed down to stereo by libopusfile.
int ReadOpus(SoundDecoder* decoder, float* out, int frames) {
  for (int attempt = 0; attempt < 64; ++attempt) {
    const int got = op_read_float_stereo(OpusOf(decoder), out, frames * 2);
    if (got == OP_HOLE) continue;  // a gap in the stream; the data goes on after it
    return got > 0 ? got : 0;
  }
  return 0;
}

int SeekOpus(SoundDecoder* decoder, std::int64_t frame) {
  return op_pcm_seek(OpusOf(decoder), frame) == 0 ? 0 : -1;
}

void CloseOpus(SoundDecoder* decoder) {
  op_free(OpusOf(decoder));
  decoder->library = nullptr;
}
