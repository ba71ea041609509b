// MP3 files through libmpg123: gapless (encoder delay and padding removed), stereo float output.
#include <mpg123.h>

#include <cstdio>
#include <mutex>

#include "platform/sdl/sound_decoder.h"

namespace {
mpg123_handle* Mp3Of(SoundDecoder* decoder) { return static_cast<mpg123_handle*>(decoder->library); }

// mpg123_init is needed once per process (a no-op in newer releases).
std::once_flag Mp3LibraryReady;
}  // namespace

int OpenMp3File(const std::string& path, SoundDecoder* decoder) {
  // call_once runs mpg123_init a single time even when several threads open files at once.
  std::call_once(Mp3LibraryReady, [] { mpg123_init(); });
  int error = 0;
  mpg123_handle* handle = mpg123_new(nullptr, &error);
  if (!handle) return -1;
  mpg123_param(handle, MPG123_FLAGS,
               MPG123_GAPLESS | MPG123_FORCE_STEREO | MPG123_FORCE_FLOAT | MPG123_QUIET, 0.0);
  // All output formats are cleared, then each rate the library knows is allowed again only as
  // stereo 32-bit float, so the check below refuses a file that still reports anything else.
  mpg123_format_none(handle);
  const long* rates = nullptr;
  std::size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (std::size_t i = 0; i < rateCount; ++i)
    mpg123_format(handle, rates[i], MPG123_STEREO, MPG123_ENC_FLOAT_32);
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  if (mpg123_open(handle, path.c_str()) != MPG123_OK ||
      mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
      encoding != MPG123_ENC_FLOAT_32 || channels != 2) {
    mpg123_delete(handle);
    return -1;
  }
  decoder->kind = DecoderMp3;
  decoder->library = handle;
  decoder->rate = static_cast<int>(rate);
  // A negative length means libmpg123 does not know it; the decoder marks that as -1.
  const off_t total = mpg123_length(handle);
  decoder->totalFrames = total >= 0 ? static_cast<std::int64_t>(total) : -1;
  return 0;
}

int ReadMp3(SoundDecoder* decoder, float* out, int frames) {
  mpg123_handle* handle = Mp3Of(decoder);
  // At most 64 reads that give no data are tried, so a stream that keeps announcing new formats
  // cannot loop forever.
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::size_t done = 0;
    // The size is in bytes, 2 floats per frame: 1024 frames ask 8192 bytes, and 8192 bytes done
    // give back 1024 frames.
    const int result = mpg123_read(handle, out, static_cast<std::size_t>(frames) * 2 * sizeof(float), &done);
    if (done > 0) return static_cast<int>(done / (2 * sizeof(float)));
    // A change of format mid-file keeps the first rate; other results end the stream.
    if (result != MPG123_NEW_FORMAT && result != MPG123_OK) return 0;
  }
  return 0;
}

int SeekMp3(SoundDecoder* decoder, std::int64_t frame) {
  const off_t reached = mpg123_seek(Mp3Of(decoder), static_cast<off_t>(frame), SEEK_SET);
  // Only a seek that lands on exactly the asked frame counts as done.
  return reached == static_cast<off_t>(frame) ? 0 : -1;
}

void CloseMp3(SoundDecoder* decoder) {
  mpg123_delete(Mp3Of(decoder));
  decoder->library = nullptr;
}
