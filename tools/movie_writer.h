// Writes short generated movies (Ogg Theora for .ogv/.ogg, MPEG-4 part 2 for other containers, or
// any encoder FFmpeg has, with B-frames and colour tags): WriteMovie with frames from any painter,
// WriteGeneratedMovie with frames that carry their own index as a bar code, for tests and
// benchmarks. Header-only so that the generators, the movie tests and the movie benchmark share one
// definition.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// The bar code: MovieBarcodeBits cells of MovieBarcodeCell x MovieBarcodeCell luma pixels along the
// top-left edge, bit 0 first, white for 1 and black for 0.
constexpr int MovieBarcodeBits = 12;
constexpr int MovieBarcodeCell = 8;

// The frame index read back from a luma plane; -1 when the picture is too narrow for the code.
inline int ReadMovieBarcode(const unsigned char* luma, int pitch, int width, int height) {
  if (width < MovieBarcodeBits * MovieBarcodeCell || height < MovieBarcodeCell) return -1;
  int index = 0;
  for (int bit = 0; bit < MovieBarcodeBits; ++bit) {
    int x = bit * MovieBarcodeCell + MovieBarcodeCell / 2;
    int y = MovieBarcodeCell / 2;
    if (luma[y * pitch + x] >= 128) index |= 1 << bit;
  }
  return index;
}

// Paints frame `index` of a moving colour pattern with its bar code into a YUV 4:2:0 frame.
inline void PaintMovieFrame(AVFrame* frame, int index) {
  int width = frame->width;
  int height = frame->height;
  // Luma is a product of a wave across and a wave down, so one table of each per frame.
  std::vector<double> across(width);
  for (int x = 0; x < width; ++x) across[x] = 90 * std::sin(x * 0.045 + index * 0.21);
  for (int y = 0; y < height; ++y) {
    double down = std::cos(y * 0.06 - index * 0.13);
    unsigned char* row = frame->data[0] + y * frame->linesize[0];
    for (int x = 0; x < width; ++x) row[x] = static_cast<unsigned char>(126 + across[x] * down);
  }
  std::vector<unsigned char> v((width + 1) / 2);
  for (int x = 0; x < (width + 1) / 2; ++x) {
    v[x] = static_cast<unsigned char>(128 + 90 * std::cos(x * 0.07 - index * 0.15));
  }
  for (int y = 0; y < (height + 1) / 2; ++y) {
    unsigned char u = static_cast<unsigned char>(128 + 90 * std::sin(y * 0.08 + index * 0.09));
    std::memset(frame->data[1] + y * frame->linesize[1], u, (width + 1) / 2);
    std::memcpy(frame->data[2] + y * frame->linesize[2], v.data(), v.size());
  }
  if (width < MovieBarcodeBits * MovieBarcodeCell || height < MovieBarcodeCell) return;
  for (int bit = 0; bit < MovieBarcodeBits; ++bit) {
    unsigned char luma = (index >> bit) & 1 ? 235 : 16;
    for (int y = 0; y < MovieBarcodeCell; ++y) {
      for (int x = 0; x < MovieBarcodeCell; ++x) {
        frame->data[0][y * frame->linesize[0] + bit * MovieBarcodeCell + x] = luma;
      }
    }
    for (int y = 0; y < MovieBarcodeCell / 2; ++y) {
      for (int x = 0; x < MovieBarcodeCell / 2; ++x) {
        frame->data[1][y * frame->linesize[1] + bit * MovieBarcodeCell / 2 + x] = 128;
        frame->data[2][y * frame->linesize[2] + bit * MovieBarcodeCell / 2 + x] = 128;
      }
    }
  }
}

// Sends one frame (nullptr drains) and writes every packet the encoder hands back; false on error.
inline bool EncodeMovieFrame(AVFormatContext* format, AVCodecContext* codec, AVStream* stream,
                             AVFrame* frame, AVPacket* packet) {
  if (avcodec_send_frame(codec, frame) < 0) return false;
  for (;;) {
    int result = avcodec_receive_packet(codec, packet);
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
    if (result < 0) return false;
    // One frame each: without it the MP4 muxer cuts the last frame off the track.
    if (packet->duration <= 0) packet->duration = 1;
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    if (av_interleaved_write_frame(format, packet) < 0) return false;
  }
}

// How WriteMovie encodes. Quality is given as FFmpeg's QP2LAMBDA multiple of each codec's own scale.
struct MovieEncoding {
  int fps = 25;
  const char* container = nullptr;  // an FFmpeg muxer name; nullptr chooses it from the file name
  int theoraQuality = 9;            // 0 to 10, higher is better
  int mpeg4Quantiser = 2;           // 2 to 31, lower is better
  bool indexFirst = false;          // an MP4's index before its data
  bool bitExact = false;            // no random stream serials or version tags: same input, same file
  const char* codec = nullptr;      // an FFmpeg encoder; nullptr: libtheora for Ogg, else mpeg4
  unsigned codecTag = 0;            // the container's tag for the codec, as MKTAG('X','V','I','D')
  int bFrames = 0;                  // B-frames at most between references
  int keyInterval = 0;              // frames from one key frame to the next; 0: one a second
  int encoderQuantiser = 4;         // x264/x265 constant quantiser (0 to 51, lower is better)
  AVColorSpace colorSpace = AVCOL_SPC_UNSPECIFIED;  // tagged in the stream and container
  AVColorRange colorRange = AVCOL_RANGE_UNSPECIFIED;
};

// Fills frame `index` of a movie into a writable YUV 4:2:0 frame of the movie's size.
using MoviePainter = std::function<void(AVFrame* frame, int index)>;

// Writes `frames` frames painted by `paint`, no sound, with the encoder and key frames `encoding`
// names (by default Ogg Theora when the container is Ogg, MPEG-4 part 2 otherwise, a key frame
// every second). width and height must be even and at least 16.
// Returns "" on success, else what went wrong.
inline std::string WriteMovie(const std::string& path, int frames, int width, int height,
                              const MovieEncoding& encoding, const MoviePainter& paint) {
  if (width < 16 || height < 16 || width % 2 || height % 2) {
    return "width and height must be even numbers of at least 16";
  }
  int fps = encoding.fps;
  AVFormatContext* format = nullptr;
  if (avformat_alloc_output_context2(&format, nullptr, encoding.container, path.c_str()) < 0 ||
      !format) {
    return "no container for " + path;
  }
  if (encoding.bitExact) format->flags |= AVFMT_FLAG_BITEXACT;
  std::string error;
  std::string container = format->oformat->name;
  bool ogg = container == "ogg" || container == "ogv";
  const char* encoderName = encoding.codec ? encoding.codec : ogg ? "libtheora" : "mpeg4";
  const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName);
  bool x26x = std::strcmp(encoderName, "libx264") == 0 || std::strcmp(encoderName, "libx265") == 0;
  AVCodecContext* codec = encoder ? avcodec_alloc_context3(encoder) : nullptr;
  AVStream* stream = avformat_new_stream(format, nullptr);
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  if (!encoder) {
    error = std::string("no ") + encoderName + " encoder";
  } else if (!codec || !stream || !frame || !packet) {
    error = "out of memory";
  } else {
    codec->width = width;
    codec->height = height;
    // MJPEG takes full-range 4:2:0, the same planes.
    codec->pix_fmt = encoder->id == AV_CODEC_ID_MJPEG ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    codec->time_base = AVRational{1, fps};
    codec->framerate = AVRational{fps, 1};
    codec->gop_size = encoding.keyInterval > 0 ? encoding.keyInterval : fps;
    codec->max_b_frames = encoding.bFrames;
    codec->codec_tag = encoding.codecTag;
    codec->colorspace = encoding.colorSpace;
    codec->color_range = encoding.colorRange;
    if (encoding.colorSpace == AVCOL_SPC_BT709) {
      codec->color_primaries = AVCOL_PRI_BT709;
      codec->color_trc = AVCOL_TRC_BT709;
    } else if (encoding.colorSpace == AVCOL_SPC_SMPTE170M ||
               encoding.colorSpace == AVCOL_SPC_BT470BG) {
      codec->color_primaries = AVCOL_PRI_SMPTE170M;
      codec->color_trc = AVCOL_TRC_SMPTE170M;
    }
    if (encoding.bitExact) codec->flags |= AV_CODEC_FLAG_BITEXACT;
    if (x26x) {
      // A constant quantiser; keyint_min and scene cuts would add key frames of their own.
      std::string quantiser = std::to_string(encoding.encoderQuantiser);
      av_opt_set(codec->priv_data, "preset", "veryfast", 0);
      av_opt_set(codec->priv_data, "qp", quantiser.c_str(), 0);
      codec->keyint_min = codec->gop_size;
      if (std::strcmp(encoderName, "libx264") == 0) {
        av_opt_set(codec->priv_data, "x264-params", "scenecut=0:log=-1", 0);
      } else {
        av_opt_set(codec->priv_data, "x265-params", "scenecut=0:log-level=none", 0);
      }
    } else {
      codec->flags |= AV_CODEC_FLAG_QSCALE;
      codec->global_quality = FF_QP2LAMBDA * (encoder->id == AV_CODEC_ID_THEORA
                                                  ? encoding.theoraQuality
                                                  : encoding.mpeg4Quantiser);
    }
    if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    stream->time_base = codec->time_base;
    frame->colorspace = encoding.colorSpace;
    frame->color_range = encoding.colorRange;
    frame->format = codec->pix_fmt;
    frame->width = width;
    frame->height = height;
    if (avcodec_open2(codec, encoder, nullptr) < 0) {
      error = "cannot open the encoder";
    } else if (avcodec_parameters_from_context(stream->codecpar, codec) < 0 ||
               av_frame_get_buffer(frame, 0) < 0) {
      error = "cannot set up the stream";
    } else if (avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
      error = "cannot write " + path;
    } else {
      AVDictionary* options = nullptr;
      if (encoding.indexFirst) av_dict_set(&options, "movflags", "+faststart", 0);
      if (avformat_write_header(format, &options) < 0) error = "cannot write the header";
      av_dict_free(&options);
      for (int i = 0; error.empty() && i < frames; ++i) {
        if (av_frame_make_writable(frame) < 0) {
          error = "out of memory";
          break;
        }
        paint(frame, i);
        frame->pts = i;
        if (!EncodeMovieFrame(format, codec, stream, frame, packet)) error = "cannot encode";
      }
      if (error.empty() && !EncodeMovieFrame(format, codec, stream, nullptr, packet)) {
        error = "cannot encode";
      }
      if (error.empty() && av_write_trailer(format) < 0) error = "cannot finish the file";
      avio_closep(&format->pb);
    }
  }
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&codec);
  avformat_free_context(format);
  return error;
}

// Writes `seconds` of video at `fps` frames per second whose frames carry their index as a bar
// code (PaintMovieFrame), near-lossless so that the code survives. width and height must be even
// and from 16 to 4096. indexFirst puts an MP4's index before its data. Returns "" on success,
// else what went wrong.
inline std::string WriteGeneratedMovie(const std::string& path, double seconds, int width,
                                       int height, int fps = 25, bool indexFirst = false) {
  if (width < 16 || height < 16 || width > 4096 || height > 4096 || width % 2 || height % 2) {
    return "width and height must be even numbers from 16 to 4096";
  }
  if (!(seconds > 0 && seconds <= 3600) || fps < 1 || fps > 120) return "bad length or frame rate";
  MovieEncoding encoding;
  encoding.fps = fps;
  encoding.indexFirst = indexFirst;
  return WriteMovie(path, static_cast<int>(std::lround(seconds * fps)), width, height, encoding,
                    PaintMovieFrame);
}
