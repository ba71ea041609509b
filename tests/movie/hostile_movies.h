// Small movie files built byte by byte for the tests of hostile movies: GIFs of any canvas with
// 1 x 1 frames, H.264 streams of any size (Annex B, baseline, CAVLC), JPEG pictures of any kind,
// PNG pictures with compressed text, muxed by FFmpeg; and streams encoded by FFmpeg.
#pragma once
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace hostile_movies {

inline void PutLittle16(std::string* bytes, int value) {
  bytes->push_back(static_cast<char>(value & 0xFF));
  bytes->push_back(static_cast<char>((value >> 8) & 0xFF));
}

// A GIF with a two-colour global palette and `frames` frames of one pixel each, 40 ms apart, at
// places moving along the canvas; only the first frame starts at the top-left corner. With a
// transparent colour FFmpeg decodes it into 32-bit pixels, else into 8-bit palette indices.
inline std::string Gif(int width, int height, int frames, bool transparent = false) {
  std::string bytes = "GIF89a";
  PutLittle16(&bytes, width);
  PutLittle16(&bytes, height);
  bytes += std::string("\x80\x00\x00", 3);                   // a global palette of 2 colours
  bytes += std::string("\x00\x00\x00\xff\xff\xff", 6);
  for (int i = 0; i < frames; ++i) {
    // 4 hundredths of a second; colour 1 transparent or not.
    bytes += std::string("\x21\xf9\x04", 3) + (transparent ? '\x01' : '\x00') +
             std::string("\x04\x00\x01\x00", 4);
    bytes += '\x2c';
    PutLittle16(&bytes, i % width);
    PutLittle16(&bytes, i / width % height);
    PutLittle16(&bytes, 1);
    PutLittle16(&bytes, 1);
    bytes += '\x00';
    // LZW of one pixel of colour 0 with 2-bit codes: clear, 0, end.
    bytes += std::string("\x02\x02\x44\x01\x00", 5);
  }
  return bytes + ";";
}

// Bits of an H.264 NAL unit's payload, most significant first.
class Bits {
 public:
  void Put(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) PutBit((value >> i) & 1);
  }
  // Exp-Golomb codes.
  void Ue(uint32_t value) {
    int length = 0;
    while ((value + 1) >> (length + 1)) ++length;
    Put(0, length);
    Put(value + 1, length + 1);
  }
  void Se(int value) { Ue(value > 0 ? 2 * value - 1 : -2 * value); }
  // The stop bit and the zero bits up to the byte's end.
  std::vector<uint8_t> Finish() {
    PutBit(1);
    while (used_ % 8) PutBit(0);
    return bytes_;
  }

 private:
  void PutBit(int bit) {
    if (used_ % 8 == 0) bytes_.push_back(0);
    if (bit) bytes_.back() |= static_cast<uint8_t>(0x80 >> (used_ % 8));
    ++used_;
  }
  std::vector<uint8_t> bytes_;
  long used_ = 0;
};

// One NAL unit with its start code, emulation prevention bytes inserted.
inline std::string Nal(int refIdc, int type, Bits bits) {
  std::string nal("\x00\x00\x00\x01", 4);
  nal += static_cast<char>((refIdc << 5) | type);
  int zeros = 0;
  for (uint8_t byte : bits.Finish()) {
    if (zeros >= 2 && byte <= 3) {
      nal += '\x03';
      zeros = 0;
    }
    nal += static_cast<char>(byte);
    zeros = byte == 0 ? zeros + 1 : 0;
  }
  return nal;
}

// Sequence and picture parameter sets of a baseline stream of widthMbs x heightMbs macroblocks:
// 4-bit frame numbers, picture order from the frame number, `references` reference frames.
inline std::string ParameterSets(int widthMbs, int heightMbs, int references = 1) {
  Bits sps;
  sps.Put(66, 8);  // baseline
  sps.Put(0, 8);
  sps.Put(40, 8);  // level 4
  sps.Ue(0);       // sequence parameter set 0
  sps.Ue(0);       // 4-bit frame numbers
  sps.Ue(2);       // picture order from the frame number
  sps.Ue(references);
  sps.Put(0, 1);
  sps.Ue(widthMbs - 1);
  sps.Ue(heightMbs - 1);
  sps.Put(1, 1);  // frames only
  sps.Put(1, 1);
  sps.Put(0, 1);  // no cropping
  sps.Put(0, 1);  // no VUI
  Bits pps;
  pps.Ue(0);
  pps.Ue(0);
  pps.Put(0, 1);  // CAVLC
  pps.Put(0, 1);
  pps.Ue(0);      // one slice group
  pps.Ue(0);
  pps.Ue(0);
  pps.Put(0, 1);
  pps.Put(0, 2);
  pps.Se(0);
  pps.Se(0);
  pps.Se(0);
  pps.Put(1, 1);  // deblocking control present
  pps.Put(0, 1);
  pps.Put(0, 1);
  return Nal(3, 7, sps) + Nal(3, 8, pps);
}

// An IDR picture whose first `macroblocks` macroblocks are grey (16 x 16 DC prediction, no
// residual); the decoder conceals the rest.
inline std::string IdrPicture(int macroblocks) {
  Bits slice;
  slice.Ue(0);     // first macroblock
  slice.Ue(7);     // I slice
  slice.Ue(0);     // picture parameter set
  slice.Put(0, 4); // frame number
  slice.Ue(0);     // IDR picture id
  slice.Put(0, 1);
  slice.Put(0, 1);
  slice.Se(0);     // QP delta
  slice.Ue(1);     // no deblocking
  for (int i = 0; i < macroblocks; ++i) {
    slice.Ue(3);    // I_16x16, DC prediction, no coded blocks
    slice.Ue(0);    // chroma DC prediction
    slice.Se(0);    // QP delta
    slice.Put(1, 1);  // luma DC: no coefficients
  }
  return Nal(3, 5, slice);
}

// A P picture with every one of its `macroblocks` macroblocks skipped.
inline std::string SkippedPicture(int frameNumber, int macroblocks) {
  Bits slice;
  slice.Ue(0);
  slice.Ue(5);  // P slice
  slice.Ue(0);
  slice.Put(frameNumber % 16, 4);
  slice.Put(0, 1);  // no reference count override
  slice.Put(0, 1);  // no reference list change
  slice.Put(0, 1);  // sliding window
  slice.Se(0);
  slice.Ue(1);
  slice.Ue(macroblocks);  // skip run
  return Nal(2, 1, slice);
}

// One access unit of a stream, for MuxH264.
struct AccessUnit {
  std::string bytes;
  bool key;
};

// Writes `units` with FFmpeg's muxer `container` into path, the same units in each of `streams`
// video streams of the codec and declared size, 25 per second. "" on success, else what went wrong.
inline std::string MuxVideo(const std::string& path, const char* container, AVCodecID codec,
                            int streams, int width, int height, const std::vector<AccessUnit>& units) {
  AVFormatContext* format = nullptr;
  if (avformat_alloc_output_context2(&format, nullptr, container, path.c_str()) < 0 || !format) {
    return "no muxer";
  }
  std::string error;
  for (int i = 0; i < streams && error.empty(); ++i) {
    AVStream* stream = avformat_new_stream(format, nullptr);
    if (!stream) {
      error = "no stream";
      break;
    }
    stream->time_base = AVRational{1, 25};
    stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    stream->codecpar->codec_id = codec;
    stream->codecpar->width = width;
    stream->codecpar->height = height;
  }
  AVPacket* packet = av_packet_alloc();
  if (error.empty() && (!packet || avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)) {
    error = "cannot write " + path;
  }
  if (error.empty() && avformat_write_header(format, nullptr) < 0) error = "cannot write the header";
  for (size_t n = 0; n < units.size() && error.empty(); ++n) {
    for (int i = 0; i < streams && error.empty(); ++i) {
      if (av_new_packet(packet, static_cast<int>(units[n].bytes.size())) < 0) {
        error = "out of memory";
        break;
      }
      std::copy(units[n].bytes.begin(), units[n].bytes.end(), packet->data);
      packet->stream_index = i;
      packet->pts = packet->dts = static_cast<int64_t>(n);
      packet->duration = 1;
      if (units[n].key) packet->flags |= AV_PKT_FLAG_KEY;
      av_packet_rescale_ts(packet, AVRational{1, 25}, format->streams[i]->time_base);
      if (av_interleaved_write_frame(format, packet) < 0) error = "cannot write a packet";
    }
  }
  if (error.empty() && av_write_trailer(format) < 0) error = "cannot finish the file";
  if (format->pb) avio_closep(&format->pb);
  av_packet_free(&packet);
  avformat_free_context(format);
  return error;
}

inline std::string MuxH264(const std::string& path, const char* container, int streams, int width,
                           int height, const std::vector<AccessUnit>& units) {
  return MuxVideo(path, container, AV_CODEC_ID_H264, streams, width, height, units);
}

// Encodes `count` grey pictures of width x height with FFmpeg's encoder for `codec`, each a key
// picture carrying its own headers, and appends them to *units. "" on success.
inline std::string EncodeGrey(AVCodecID codec, AVPixelFormat format, int width, int height,
                              int count, std::vector<AccessUnit>* units) {
  const AVCodec* encoder = avcodec_find_encoder(codec);
  if (!encoder) return "no encoder";
  AVCodecContext* context = avcodec_alloc_context3(encoder);
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  std::string error;
  context->width = width;
  context->height = height;
  context->pix_fmt = format;
  context->time_base = AVRational{1, 25};
  context->gop_size = 1;
  context->flags |= AV_CODEC_FLAG_QSCALE;
  context->global_quality = FF_QP2LAMBDA * 31;
  frame->format = format;
  frame->width = width;
  frame->height = height;
  if (avcodec_open2(context, encoder, nullptr) < 0 || av_frame_get_buffer(frame, 0) < 0) {
    error = "cannot open the encoder";
  }
  for (int i = 0; i <= count && error.empty(); ++i) {
    if (i < count) {
      for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? height : AV_CEIL_RSHIFT(height, 1);
        std::fill(frame->data[plane], frame->data[plane] + static_cast<size_t>(rows) * frame->linesize[plane], 128);
      }
      frame->pts = i;
    }
    if (avcodec_send_frame(context, i < count ? frame : nullptr) < 0) error = "cannot encode";
    while (error.empty()) {
      const int got = avcodec_receive_packet(context, packet);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) break;
      if (got < 0) error = "cannot encode";
      if (got < 0) break;
      units->push_back({std::string(reinterpret_cast<char*>(packet->data), packet->size), true});
      av_packet_unref(packet);
    }
  }
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&context);
  return error;
}

// A JPEG picture with the frame header `kind` (0xC0 baseline, 0xC2 progressive, 0xC3 lossless,
// 0xC9 arithmetic...) of one component, and `scans` scans of a byte each (DC scans when
// progressive): every scan is a pass over the whole picture for the decoder.
inline std::string Jpeg(uint8_t kind, int width, int height, int scans) {
  std::string bytes("\xFF\xD8", 2);
  bytes += std::string("\xFF\xDB\x00\x43\x00", 5) + std::string(64, '\x01');
  bytes += std::string("\xFF", 1) + static_cast<char>(kind) + std::string("\x00\x0B\x08", 3);
  PutLittle16(&bytes, 0);
  bytes[bytes.size() - 2] = static_cast<char>(height >> 8);
  bytes[bytes.size() - 1] = static_cast<char>(height & 0xFF);
  bytes += static_cast<char>(width >> 8);
  bytes += static_cast<char>(width & 0xFF);
  bytes += std::string("\x01\x01\x11\x00", 4);
  // One code of one bit in each table: DC difference 0, end of block.
  std::string table(16, '\x00');
  table[0] = 1;
  bytes += std::string("\xFF\xC4\x00\x26", 4) + '\x00' + table + '\x00' + '\x10' + table + '\x00';
  const bool progressive = kind == 0xC2;
  for (int i = 0; i < scans; ++i) {
    bytes += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00", 8) + (progressive ? '\x00' : '\x3F') +
             std::string("\x00\x00", 2);
  }
  return bytes + std::string("\xFF\xD9", 2);
}

inline void PutBig32(std::string* bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes->push_back(static_cast<char>(value >> shift));
}

// One PNG chunk with its length and CRC.
inline std::string PngChunk(const char* type, const std::string& data) {
  std::string chunk;
  PutBig32(&chunk, static_cast<uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  chunk += body;
  PutBig32(&chunk, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                               static_cast<uInt>(body.size()))));
  return chunk;
}

inline std::string Deflate(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(data.data()),
            static_cast<uLong>(data.size()), 9);
  out.resize(size);
  return out;
}

// A 1 x 1 grey PNG with a compressed text chunk that inflates to `textBytes` bytes.
inline std::string PngWithText(size_t textBytes) {
  std::string header;
  PutBig32(&header, 1);
  PutBig32(&header, 1);
  header += std::string("\x08\x00\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", header) +
         PngChunk("zTXt", std::string("k\0\0", 3) + Deflate(std::string(textBytes, 'a'))) +
         PngChunk("IDAT", Deflate(std::string("\0\x80", 2))) + PngChunk("IEND", "");
}

}  // namespace hostile_movies
