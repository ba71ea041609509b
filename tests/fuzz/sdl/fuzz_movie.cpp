// Arbitrary bytes as a movie file through the decoder: open, the first frames, a seek to a time the
// input picks and the frames after it. Every frame handed out must have the movie's size and
// planes that hold it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

#include "platform/sdl/movie_decoder.h"
#include "tests/support/temp_folder.h"

namespace {

// Written once by LLVMFuzzerInitialize; the folder the inputs are written to.
std::string Folder;

// The file names tried; FFmpeg's probe weighs the extension a little.
const char* const Names[] = {"movie.mp4", "movie.avi", "movie.mkv", "movie.ogv", "movie.gif",
                             "movie.mpg", "movie.ts",  "movie.flv", "movie.wmv"};

void CheckFrame(const MovieDecoder& decoder, const MovieFrame& frame) {
  const size_t chroma = static_cast<size_t>((frame.width + 1) / 2) * ((frame.height + 1) / 2);
  if (frame.width != decoder.Width() || frame.height != decoder.Height() || frame.ms < 0 ||
      frame.planes[0].size() != static_cast<size_t>(frame.width) * frame.height ||
      frame.planes[1].size() != chroma || frame.planes[2].size() != chroma)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Folder = test_support::MakeTempFolder("corvana-fuzz-movie");
  if (Folder.empty()) abort();
  std::fprintf(stderr, "inputs are written to %s\n", Folder.c_str());
  atexit([] { test_support::RemoveTempFolder(Folder); });
  // FFmpeg's complaints about broken inputs would bury libFuzzer's own lines.
  av_log_set_level(AV_LOG_QUIET);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The last byte picks the name and the seek, so that the file's own first bytes stay free.
  const unsigned pick = size > 0 ? data[size - 1] : 0;
  const std::string path = Folder + "/" + Names[pick % (sizeof Names / sizeof Names[0])];
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) abort();
  std::fclose(file);

  MovieDecoder decoder;
  MovieFrame frame;
  if (!decoder.Open(path, &frame)) return 0;
  if (decoder.Width() < 1 || decoder.Height() < 1 || decoder.Width() > 8192 || decoder.Height() > 8192)
    __builtin_trap();
  CheckFrame(decoder, frame);
  for (int i = 0; i < 8 && decoder.DecodeNext(&frame); ++i) CheckFrame(decoder, frame);
  if (decoder.SeekTo(static_cast<long long>(pick) * 40, &frame)) CheckFrame(decoder, frame);
  for (int i = 0; i < 4 && decoder.DecodeNext(&frame); ++i) CheckFrame(decoder, frame);
  return 0;
}
