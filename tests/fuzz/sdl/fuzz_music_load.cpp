// Arbitrary bytes as a music file: the load (recognition, the decode into memory or the stream's
// open) and then what the stream worker does with a file: open, read, seek and read again.
#include <ogg/ogg.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sdl/sound_decoder.h"
#include "platform/sound.h"
#include "tests/support/temp_folder.h"

namespace {
// Where the input is written; its folder is made at start and removed at exit.
std::string MusicPath;
std::string MusicFolder;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MusicFolder = test_support::MakeTempFolder("corvana-fuzz-music");
  if (MusicFolder.empty()) abort();
  MusicPath = MusicFolder + "/music";
  atexit([] { test_support::RemoveTempFolder(MusicFolder); });
  return 0;
}

// When the open of a chained file fails part way (a later link's headers, or a link it cannot
// find its way through), libvorbisfile 1.3.7 loses what it read of the links before: their
// serial-number lists and libvorbis's setups (at most the file's setup budget per failed open).
// The leak checker leaves the allocations of those two libraries alone; the unit tests, run with
// the leak checker, cover that the decoder frees what it opens.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisfile.so\nleak:libvorbis.so\n"; }

// A change anywhere in an Ogg page breaks its checksum, and the decoders would never see it: after
// each mutation every whole page is checksummed anew.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int) {
  size = LLVMFuzzerMutate(data, size, maxSize);
  for (size_t at = 0; at + 27 <= size; ++at) {
    if (std::memcmp(data + at, "OggS", 4) != 0) continue;
    ogg_page page;
    page.header = data + at;
    page.header_len = 27 + data[at + 26];
    if (at + page.header_len > size) break;
    page.body = data + at + page.header_len;
    page.body_len = 0;
    for (long i = 27; i < page.header_len; ++i) page.body_len += data[at + i];
    if (at + page.header_len + page.body_len > size) continue;
    ogg_page_checksum_set(&page);
    at += page.header_len + page.body_len - 1;
  }
  return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(MusicPath.c_str(), "wb");
  if (!file) abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) abort();
  std::fclose(file);
  const int sound = LoadSound(MusicPath, 3);
  if (sound != -1) DeleteSound(sound);

  SoundDecoder decoder;
  if (OpenSoundFile(MusicPath, &decoder) != 0) return 0;
  constexpr int Frames = 4096;
  std::vector<float> out(2 * Frames);
  for (int i = 0; i < 8 && ReadSoundDecoder(&decoder, out.data(), Frames) > 0; ++i) {
  }
  // The last bytes pick the frame to seek to, so seeks land near the start and far past the end.
  std::int64_t frame = 0;
  for (size_t i = size > 4 ? size - 4 : 0; i < size; ++i) frame = frame << 8 | data[i];
  if (SeekSoundDecoder(&decoder, frame % (std::int64_t{1} << 26)) == 0)
    ReadSoundDecoder(&decoder, out.data(), Frames);
  CloseSoundDecoder(&decoder);
  return 0;
}
