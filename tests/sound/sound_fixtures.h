// Sound fixtures made at run time: WAV files written by hand, Ogg Vorbis, Ogg Opus and MP3 files
// encoded through FFmpeg's libavcodec (its libvorbis, libopus and libmp3lame encoders), so that no
// binary fixture is committed. Used by the sound tests and bench/bench_sound.cpp.
#pragma once
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace fixtures {

// A fresh empty folder under the system's temporary folder; aborts when it cannot be made.
inline std::string MakeTempFolder(const std::string& stem) {
  std::string folder = test_support::MakeTempFolder(stem);
  if (folder.empty()) std::abort();
  return folder;
}

// The test tone: 997 Hz at half scale, right channel a quarter period later.
inline float ToneSample(std::int64_t frame, int channel, int rate) {
  const double pi = 3.14159265358979323846;
  const double phase = 2.0 * pi * 997.0 * static_cast<double>(frame) / rate + channel * pi / 2;
  return static_cast<float>(0.5 * std::sin(phase));
}

inline std::vector<float> Tone(std::int64_t frames, int channels, int rate) {
  std::vector<float> out(static_cast<std::size_t>(frames) * channels);
  for (std::int64_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) out[i * channels + c] = ToneSample(i, c, rate);
  return out;
}

// A slow ramp that names its frame: frame i holds (i % period) / period * scale on both channels.
inline std::vector<float> FrameRamp(std::int64_t frames, int channels, int period, float scale) {
  std::vector<float> out(static_cast<std::size_t>(frames) * channels);
  for (std::int64_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      out[i * channels + c] = static_cast<float>(i % period) / static_cast<float>(period) * scale;
  return out;
}

inline void Put16(std::FILE* f, unsigned v) { std::fputc(v & 0xFF, f), std::fputc((v >> 8) & 0xFF, f); }
inline void Put32(std::FILE* f, unsigned v) { Put16(f, v & 0xFFFF), Put16(f, v >> 16); }

// Sample formats of WriteWav.
enum WavFormat { WavU8, WavS16, WavS24, WavS32, WavFloat };

// Writes interleaved samples (-1..1) as a canonical RIFF WAVE file.
inline bool WriteWav(const std::string& path, int rate, int channels, WavFormat format,
                     const std::vector<float>& samples) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const int bytes = format == WavU8 ? 1 : format == WavS16 ? 2 : format == WavS24 ? 3 : 4;
  const unsigned dataBytes = static_cast<unsigned>(samples.size() * bytes);
  std::fwrite("RIFF", 1, 4, f);
  Put32(f, 36 + dataBytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  Put32(f, 16);
  Put16(f, format == WavFloat ? 3 : 1);
  Put16(f, channels);
  Put32(f, rate);
  Put32(f, rate * channels * bytes);
  Put16(f, channels * bytes);
  Put16(f, bytes * 8);
  std::fwrite("data", 1, 4, f);
  Put32(f, dataBytes);
  for (float s : samples) {
    const double v = std::fmax(-1.0, std::fmin(1.0, s));
    switch (format) {
      case WavU8: std::fputc(static_cast<int>(std::lround(v * 127.0)) + 128, f); break;
      case WavS16: Put16(f, static_cast<unsigned>(static_cast<int>(std::lround(v * 32767.0)))); break;
      case WavS24: {
        const int q = static_cast<int>(std::lround(v * 8388607.0));
        std::fputc(q & 0xFF, f), std::fputc((q >> 8) & 0xFF, f), std::fputc((q >> 16) & 0xFF, f);
        break;
      }
      case WavS32: Put32(f, static_cast<unsigned>(static_cast<std::int32_t>(std::llround(v * 2147483647.0)))); break;
      case WavFloat: {
        const float x = static_cast<float>(v);
        unsigned u;
        std::memcpy(&u, &x, 4);
        Put32(f, u);
        break;
      }
    }
  }
  return std::fclose(f) == 0;
}

// Encoders of EncodeFile, with their container.
enum Codec { CodecVorbis, CodecOpus, CodecMp3 };

// Encodes interleaved float samples into an Ogg Vorbis, Ogg Opus or MP3 file; empty on success,
// else the reason. Opus takes rates of 8000, 12000, 16000, 24000 or 48000.
inline std::string EncodeFile(const std::string& path, Codec codec, int rate, int channels,
                              const std::vector<float>& samples, int bitRate) {
  const char* encoderName = codec == CodecVorbis ? "libvorbis" : codec == CodecOpus ? "libopus" : "libmp3lame";
  const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName);
  if (!encoder) return std::string("no encoder ") + encoderName;
  AVFormatContext* format = nullptr;
  if (avformat_alloc_output_context2(&format, nullptr, codec == CodecMp3 ? "mp3" : "ogg", path.c_str()) < 0)
    return "no muxer";
  AVStream* stream = avformat_new_stream(format, nullptr);
  AVCodecContext* context = avcodec_alloc_context3(encoder);
  context->sample_rate = rate;
  av_channel_layout_default(&context->ch_layout, channels);
  // Every one of these encoders takes planar or packed float.
  context->sample_fmt = AV_SAMPLE_FMT_NONE;
  for (const AVSampleFormat* f = encoder->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
    if (*f == AV_SAMPLE_FMT_FLTP || *f == AV_SAMPLE_FMT_FLT) context->sample_fmt = *f;
  context->bit_rate = bitRate;
  context->time_base = AVRational{1, rate};
  if (format->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  std::string error;
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  auto drain = [&]() {
    while (avcodec_receive_packet(context, packet) == 0) {
      av_packet_rescale_ts(packet, context->time_base, stream->time_base);
      packet->stream_index = stream->index;
      av_interleaved_write_frame(format, packet);
    }
  };
  if (context->sample_fmt == AV_SAMPLE_FMT_NONE) error = "no float input";
  else if (avcodec_open2(context, encoder, nullptr) < 0) error = "encoder does not open";
  else if (avcodec_parameters_from_context(stream->codecpar, context) < 0) error = "parameters";
  else if ((stream->time_base = AVRational{1, rate}), avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
    error = "cannot write " + path;
  else if (avformat_write_header(format, nullptr) < 0) error = "header";
  if (error.empty()) {
    const std::int64_t total = static_cast<std::int64_t>(samples.size()) / channels;
    const int step = context->frame_size > 0 ? context->frame_size : 1024;
    for (std::int64_t at = 0; at < total; at += step) {
      const int count = static_cast<int>(std::min<std::int64_t>(step, total - at));
      av_frame_unref(frame);
      frame->nb_samples = count;
      frame->format = context->sample_fmt;
      frame->sample_rate = rate;
      av_channel_layout_copy(&frame->ch_layout, &context->ch_layout);
      av_frame_get_buffer(frame, 0);
      for (int i = 0; i < count; ++i)
        for (int c = 0; c < channels; ++c) {
          const float v = samples[(at + i) * channels + c];
          if (context->sample_fmt == AV_SAMPLE_FMT_FLTP) reinterpret_cast<float*>(frame->data[c])[i] = v;
          else reinterpret_cast<float*>(frame->data[0])[i * channels + c] = v;
        }
      frame->pts = at;
      avcodec_send_frame(context, frame);
      drain();
    }
    avcodec_send_frame(context, nullptr);
    drain();
    av_write_trailer(format);
  }
  if (format->pb) avio_closep(&format->pb);
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&context);
  avformat_free_context(format);
  return error;
}

// Writes `bytes` of `data` to path.
inline bool WriteBytes(const std::string& path, const void* data, std::size_t bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fwrite(data, 1, bytes, f);
  return std::fclose(f) == 0;
}

// The first `bytes` bytes of a file (all of it when shorter).
inline std::vector<char> ReadHead(const std::string& path, std::size_t bytes) {
  std::vector<char> data(bytes);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  data.resize(std::fread(data.data(), 1, bytes, f));
  std::fclose(f);
  return data;
}

}  // namespace fixtures
