// Loaded by the movie tests in place of libavformat: every function the movie decoder takes is
// passed on to the real library, and av_read_frame counts its calls; once armed, the call that
// reaches the count given waits until the test lets it go, so that the test can act while the
// decoder is between two reads.
#include <dlfcn.h>
#include <libavformat/avformat.h>
#include <unistd.h>

// Written by the test: the read to hold (counted from 1 since the last arming), 0 for none.
volatile int pausing_format_hold_at = 0;
// Written by the test: the held read goes on.
volatile int pausing_format_released = 0;
// Written here: reads since the last arming, and whether the read to hold is waiting.
volatile int pausing_format_reads = 0;
volatile int pausing_format_holding = 0;

static void* Real(const char* name) {
  static void* library = 0;
  if (!library) library = dlopen("libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
  return library ? dlsym(library, name) : 0;
}

#define REAL(name) ((__typeof__(&name))Real(#name))

unsigned avformat_version(void) { return REAL(avformat_version)(); }
int avformat_open_input(AVFormatContext** format, const char* url, const AVInputFormat* input,
                        AVDictionary** options) {
  return REAL(avformat_open_input)(format, url, input, options);
}
int avformat_find_stream_info(AVFormatContext* format, AVDictionary** options) {
  return REAL(avformat_find_stream_info)(format, options);
}
int av_find_best_stream(AVFormatContext* format, enum AVMediaType type, int wanted, int related,
                        const AVCodec** decoder, int flags) {
  return REAL(av_find_best_stream)(format, type, wanted, related, decoder, flags);
}
int av_seek_frame(AVFormatContext* format, int stream, int64_t timestamp, int flags) {
  return REAL(av_seek_frame)(format, stream, timestamp, flags);
}
int avformat_seek_file(AVFormatContext* format, int stream, int64_t least, int64_t timestamp,
                       int64_t most, int flags) {
  return REAL(avformat_seek_file)(format, stream, least, timestamp, most, flags);
}
void avformat_close_input(AVFormatContext** format) { REAL(avformat_close_input)(format); }
AVFormatContext* avformat_alloc_context(void) { return REAL(avformat_alloc_context)(); }

int av_read_frame(AVFormatContext* format, AVPacket* packet) {
  const int read = ++pausing_format_reads;
  if (pausing_format_hold_at > 0 && read == pausing_format_hold_at) {
    pausing_format_holding = 1;
    while (!pausing_format_released) usleep(1000);
    pausing_format_holding = 0;
  }
  return REAL(av_read_frame)(format, packet);
}
