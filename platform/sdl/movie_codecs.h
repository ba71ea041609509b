// FFmpeg's movie libraries (libavformat, libavcodec, libswscale), loaded by their sonames when the
// first movie opens, so that a start without movies never maps them. The movie decoder calls them
// through MovieCodecs; libavutil is linked as usual and called directly. The decoder reads their
// structures' fields, so each of the four must have the major version of the headers and at least
// their minor version.
#pragma once
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

// Every function taken from the libraries: X(library, name).
#define MOVIE_CODEC_FUNCTIONS(X)                                                            \
  X(FormatLibrary, avformat_open_input)                                                      \
  X(FormatLibrary, avformat_find_stream_info)                                                \
  X(FormatLibrary, av_find_best_stream)                                                      \
  X(FormatLibrary, av_read_frame)                                                            \
  X(FormatLibrary, av_seek_frame)                                                            \
  X(FormatLibrary, avformat_seek_file)                                                       \
  X(FormatLibrary, avformat_close_input)                                                     \
  X(FormatLibrary, avformat_alloc_context)                                                   \
  X(CodecLibrary, av_packet_alloc)                                                           \
  X(CodecLibrary, av_packet_free)                                                            \
  X(CodecLibrary, av_packet_unref)                                                           \
  X(CodecLibrary, avcodec_find_decoder)                                                      \
  X(CodecLibrary, avcodec_alloc_context3)                                                    \
  X(CodecLibrary, avcodec_parameters_to_context)                                             \
  X(CodecLibrary, avcodec_open2)                                                             \
  X(CodecLibrary, avcodec_send_packet)                                                       \
  X(CodecLibrary, avcodec_receive_frame)                                                     \
  X(CodecLibrary, avcodec_flush_buffers)                                                     \
  X(CodecLibrary, avcodec_free_context)                                                      \
  X(CodecLibrary, avcodec_get_name)                                                          \
  X(ScaleLibrary, sws_alloc_context)                                                         \
  X(ScaleLibrary, sws_init_context)                                                          \
  X(ScaleLibrary, sws_setColorspaceDetails)                                                  \
  X(ScaleLibrary, sws_getCoefficients)                                                       \
  X(ScaleLibrary, sws_scale)                                                                 \
  X(ScaleLibrary, sws_freeContext)

// The libraries, in loading order; libavutil is already loaded, and only its version is checked.
enum MovieLibrary { UtilityLibrary, FormatLibrary, CodecLibrary, ScaleLibrary, MovieLibraryCount };

// One pointer per function, typed by FFmpeg's own declaration.
struct MovieCodecTable {
#define MOVIE_CODEC_POINTER(library, name) decltype(&::name) name = nullptr;
  MOVIE_CODEC_FUNCTIONS(MOVIE_CODEC_POINTER)
#undef MOVIE_CODEC_POINTER
};

// Filled by LoadMovieCodecs; all null until it succeeds. Cleared only by the test hook below.
extern MovieCodecTable MovieCodecs;

// Loads the libraries and fills MovieCodecs on the first call of the process (thread-safe); true
// when every library and function was found and every version fits. A failure is logged once,
// naming the library or function missing or the version found; every later call gives false
// again without trying.
bool LoadMovieCodecs();

// Test hook: `file` is loaded in place of the library's soname ("" for the soname again), and an
// earlier load is forgotten so that the next movie opened loads anew. Only while no movie is open.
void SetMovieLibraryFileForTest(MovieLibrary library, const std::string& file);
