// Loaded by the movie tests in place of libavcodec: every function the movie decoder takes is
// passed on to the real library, but once armed, the next avcodec_send_packet never returns, as a
// call into a decoder busy with one hostile picture would not for a long time.
#include <dlfcn.h>
#include <libavcodec/avcodec.h>
#include <unistd.h>

// Written by the test: nonzero makes the next packet sent stick.
volatile int stuck_codec_armed = 0;
// Written here: a call is stuck.
volatile int stuck_codec_stuck = 0;

static void* Real(const char* name) {
  static void* library = 0;
  if (!library) library = dlopen("libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
  return library ? dlsym(library, name) : 0;
}

#define REAL(name) ((__typeof__(&name))Real(#name))

unsigned avcodec_version(void) { return REAL(avcodec_version)(); }
AVPacket* av_packet_alloc(void) { return REAL(av_packet_alloc)(); }
void av_packet_free(AVPacket** packet) { REAL(av_packet_free)(packet); }
void av_packet_unref(AVPacket* packet) { REAL(av_packet_unref)(packet); }
const AVCodec* avcodec_find_decoder(enum AVCodecID id) { return REAL(avcodec_find_decoder)(id); }
AVCodecContext* avcodec_alloc_context3(const AVCodec* codec) { return REAL(avcodec_alloc_context3)(codec); }
int avcodec_parameters_to_context(AVCodecContext* codec, const AVCodecParameters* parameters) {
  return REAL(avcodec_parameters_to_context)(codec, parameters);
}
int avcodec_open2(AVCodecContext* codec, const AVCodec* decoder, AVDictionary** options) {
  return REAL(avcodec_open2)(codec, decoder, options);
}
int avcodec_receive_frame(AVCodecContext* codec, AVFrame* frame) {
  return REAL(avcodec_receive_frame)(codec, frame);
}
void avcodec_flush_buffers(AVCodecContext* codec) { REAL(avcodec_flush_buffers)(codec); }
void avcodec_free_context(AVCodecContext** codec) { REAL(avcodec_free_context)(codec); }
const char* avcodec_get_name(enum AVCodecID id) { return REAL(avcodec_get_name)(id); }

int avcodec_send_packet(AVCodecContext* codec, const AVPacket* packet) {
  if (stuck_codec_armed && packet) {
    stuck_codec_stuck = 1;
    for (;;) pause();
  }
  return REAL(avcodec_send_packet)(codec, packet);
}
