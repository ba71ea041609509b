// Decoding the video track of a movie file through libavformat, libavcodec and libswscale, loaded
// on the first Open.
#include "platform/sdl/movie_decoder.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/picture_size.h"
#include "platform/sdl/movie_codecs.h"
#include "platform/system.h"

namespace {

// The containers a movie may be, by FFmpeg's demuxer names. Playlists (concat, HLS) and every
// other format that opens further files are left out, as are raw streams recognised by content.
constexpr const char* MovieFormats = "avi,mov,matroska,ogg,asf,mpeg,mpegts,flv,gif";
// Streams a file may hold: a demuxer that finds more drops the rest or refuses the file. Real
// movies have a video track and a few sound or subtitle tracks.
constexpr int MaxMovieStreams = 16;
// Pictures wider or taller than this are refused rather than allocated; the number of pixels is
// bounded as for pictures (MaxPicturePixels).
constexpr int MaxMovieSide = 8192;
// Decode errors in a row after which the track is taken as ended.
constexpr int MaxDecodeErrors = 64;
// Seeks that land after the wanted time are retried this much earlier, growing 4 times each try.
constexpr long long FirstSeekBackMs = 1000;
constexpr int MaxSeekTries = 12;
const AVRational Milliseconds = {1, 1000};

long long SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string ErrorText(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}

// The logical screen of the GIF file at path, the canvas FFmpeg's decoder draws every frame on
// (frames reaching past it are cut); false when the file has no GIF header.
bool ReadGifScreen(const std::string& path, long long* width, long long* height) {
  unsigned char head[10] = {};
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  const size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  const bool gif = std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0;
  if (got < sizeof head || !gif) return false;
  *width = head[6] | head[7] << 8;
  *height = head[8] | head[9] << 8;
  return true;
}

// Why a picture of this size is not shown; empty when it may be.
std::string SizeRefusal(long long width, long long height) {
  if (width < 1 || height < 1) return "its pictures have no size";
  std::string refusal = PictureSizeRefusal(width, height, MaxMovieSide, MaxMovieSide);
  return refusal.empty() ? refusal : "it " + refusal;
}

// The video track to show: FFmpeg's best pick unless it is a still picture (cover art), else the
// first other moving video track; -1 when there is none.
int FindVideoStream(AVFormatContext* format) {
  auto usable = [format](int index) {
    const AVStream* stream = format->streams[index];
    return stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
           !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC);
  };
  int best = MovieCodecs.av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (best >= 0 && usable(best)) return best;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    if (usable(static_cast<int>(i))) return static_cast<int>(i);
  }
  return -1;
}

long long RationalFrameMs(AVRational rate) {
  if (rate.num <= 0 || rate.den <= 0) return 0;
  return std::max<long long>(1, av_rescale(1000, rate.den, rate.num));
}

// The swscale matrix of a colour space a frame is tagged with; BT.601 when untagged (at any size)
// or when the tag is one swscale has no matrix for.
int ColourMatrix(AVColorSpace space) {
  switch (space) {
    case AVCOL_SPC_BT709: return SWS_CS_ITU709;
    case AVCOL_SPC_FCC: return SWS_CS_FCC;
    case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
    default: return SWS_CS_ITU601;
  }
}

// Whether the pixel format is one of FFmpeg's full-range (JPEG) YUV formats.
bool JpegRangeFormat(int format) {
  return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P ||
         format == AV_PIX_FMT_YUVJ444P || format == AV_PIX_FMT_YUVJ440P ||
         format == AV_PIX_FMT_YUVJ411P;
}

// Whether the pixel format holds Y, Cb and Cr (not RGB, a palette or grey).
bool YuvFormat(int format) {
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
  return descriptor && descriptor->nb_components >= 3 &&
         !(descriptor->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL));
}

// Containers whose seeks search on decode times near the time asked rather than for a key frame:
// their start is found by its byte position.
bool SeeksByBytesToStart(const AVInputFormat* format) {
  return std::strcmp(format->name, "mpeg") == 0 || std::strcmp(format->name, "mpegts") == 0;
}

}  // namespace

// The packet comes from libavcodec, so Open makes it once the libraries are loaded.
MovieDecoder::MovieDecoder() : decoded_(av_frame_alloc()), held_(av_frame_alloc()) {}

// Whatever is set was made through the loaded libraries.
MovieDecoder::~MovieDecoder() {
  if (scaler_) MovieCodecs.sws_freeContext(scaler_);
  av_frame_free(&held_);
  av_frame_free(&decoded_);
  if (packet_) MovieCodecs.av_packet_free(&packet_);
  if (codec_) MovieCodecs.avcodec_free_context(&codec_);
  if (format_) MovieCodecs.avformat_close_input(&format_);
}

bool MovieDecoder::Closing() const {
  return stop_.close || (openDeadline_ != 0 && SteadyMs() > openDeadline_);
}

// FFmpeg's reads and probes end at once when this gives 1.
int MovieDecoder::Interrupted(void* decoder) {
  return static_cast<const MovieDecoder*>(decoder)->Closing() ? 1 : 0;
}

bool MovieDecoder::StopWanted() const { return stop_.cancel || Closing(); }

bool MovieDecoder::Refuse(const std::string& reason) {
  // A closed decoder's owner has gone on; it may even be ending the process.
  if (stop_.close) return false;
  WriteLog("Movie \"" + path_ + "\" not played: " + reason);
  return false;
}

void MovieDecoder::StopPlaying(const std::string& reason) {
  if (stopLogged_ || stop_.close) return;
  stopLogged_ = true;
  WriteLog("Movie \"" + path_ + "\" stopped: " + reason);
}

bool MovieDecoder::Open(const std::string& path, MovieFrame* first) {
  if (format_ || !decoded_ || !held_ || !LoadMovieCodecs()) return false;
  path_ = path;
  if (!packet_) packet_ = MovieCodecs.av_packet_alloc();
  format_ = MovieCodecs.avformat_alloc_context();
  if (!packet_ || !format_) return Refuse("out of memory");
  format_->interrupt_callback = AVIOInterruptCB{&MovieDecoder::Interrupted, this};
  openDeadline_ = SteadyMs() + MovieOpenWorkLimitMs;
  open_ = OpenTrack(first);
  openDeadline_ = 0;
  return open_;
}

void MovieDecoder::DiscardOtherStreams() {
  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    format_->streams[i]->discard = static_cast<int>(i) == stream_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  }
}

bool MovieDecoder::OpenTrack(MovieFrame* first) {
  // "file:" keeps names with a colon from being taken for a protocol; the white lists keep the
  // file from naming other files (playlists, references) and from being read as anything but a
  // movie container.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  av_dict_set(&options, "format_whitelist", MovieFormats, 0);
  av_dict_set_int(&options, "max_streams", MaxMovieStreams, 0);
  // Decoders outside this list are not opened by the probe.
  av_dict_set(&options, "codec_whitelist", MovieProbeDecoders, 0);
  std::string url = "file:" + path_;
  int opened = MovieCodecs.avformat_open_input(&format_, url.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (opened < 0) return Refuse("it cannot be opened as a movie (" + ErrorText(opened) + ")");
  // Only the video track is decoded while the file is probed: the others are dropped first. In
  // containers whose streams appear only as they are read, the pick waits for the probe.
  stream_ = FindVideoStream(format_);
  if (stream_ >= 0) DiscardOtherStreams();
  std::vector<AVDictionary*> probeOptions(format_->nb_streams, nullptr);
  for (AVDictionary*& streamOptions : probeOptions) {
    av_dict_set_int(&streamOptions, "max_pixels", MaxPicturePixels, 0);
  }
  int probed = MovieCodecs.avformat_find_stream_info(format_, probeOptions.data());
  for (AVDictionary*& streamOptions : probeOptions) av_dict_free(&streamOptions);
  if (StopWanted()) return Refuse(MovieOpenTooLong(MovieOpenWorkLimitMs));
  if (probed < 0) return Refuse("its streams cannot be read (" + ErrorText(probed) + ")");
  if (stream_ < 0) stream_ = FindVideoStream(format_);
  if (stream_ < 0) return Refuse("it has no video track");
  DiscardOtherStreams();
  AVStream* stream = format_->streams[stream_];
  const AVCodecParameters* parameters = stream->codecpar;
  std::string codecRefusal = MovieCodecRefusal(parameters, format_->iformat->name);
  if (!codecRefusal.empty()) return Refuse(codecRefusal);
  // A size the container declares is checked before anything is decoded. FFmpeg gives none for
  // a GIF, whose canvas the picture header reader finds.
  long long width = parameters->width;
  long long height = parameters->height;
  if (std::string(format_->iformat->name) == "gif") {
    long long screenWidth = 0, screenHeight = 0;
    if (ReadGifScreen(path_, &screenWidth, &screenHeight)) {
      width = std::max(width, screenWidth);
      height = std::max(height, screenHeight);
    }
  }
  pictures_ = TrackPictures(parameters);
  if (width > 0 && height > 0 && (width != pictures_.width || height != pictures_.height)) {
    pictures_ = DecodedPictures(parameters, pictures_, width, height, parameters->format);
  }
  // H.264 in a stream container tells its size in its sequence parameter set only.
  if (width <= 0 || height <= 0) {
    width = pictures_.width;
    height = pictures_.height;
  }
  if (width > 0 && height > 0) {
    std::string refusal = SizeRefusal(width, height);
    if (!refusal.empty()) return Refuse(refusal);
  }
  const AVCodec* decoder = MovieCodecs.avcodec_find_decoder(parameters->codec_id);
  if (!decoder) return Refuse("FFmpeg has no decoder for its video track");
  codec_ = MovieCodecs.avcodec_alloc_context3(decoder);
  if (!codec_ || MovieCodecs.avcodec_parameters_to_context(codec_, parameters) < 0) {
    return Refuse("its video decoder cannot be set up");
  }
  codec_->pkt_timebase = stream->time_base;
  // The decoder refuses every picture beyond the limit before allocating it.
  codec_->max_pixels = MaxPicturePixels;
  frameThreaded_ = (decoder->capabilities & AV_CODEC_CAP_FRAME_THREADS) != 0;
  if (!ChooseThreads()) return Refuse(failure_);
  codec_->thread_count = threads_;
  codec_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  if (MovieCodecs.avcodec_open2(codec_, decoder, nullptr) < 0) {
    return Refuse("its video decoder cannot be opened");
  }

  if (stream->start_time != AV_NOPTS_VALUE) startTicks_ = stream->start_time;
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
    durationMs_ = av_rescale_q(stream->duration, stream->time_base, Milliseconds);
  } else if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0) {
    durationMs_ = av_rescale_q(format_->duration, AV_TIME_BASE_Q, Milliseconds);
  }
  frameMs_ = RationalFrameMs(stream->avg_frame_rate);
  if (frameMs_ == 0) frameMs_ = RationalFrameMs(stream->r_frame_rate);
  if (frameMs_ == 0) frameMs_ = 40;

  // The first picture fixes the movie's size; later pictures of another size are scaled to it.
  if (!ReceiveFrame(decoded_)) {
    if (!failure_.empty()) return Refuse(failure_);
    if (StopWanted()) return Refuse(MovieOpenTooLong(MovieOpenWorkLimitMs));
    return Refuse("no picture of its video track decodes");
  }
  width_ = decoded_->width;
  height_ = decoded_->height;
  // The queue's frames have this size from now on.
  std::string memoryRefusal = MemoryRefusal(pictures_);
  if (!memoryRefusal.empty()) return Refuse(memoryRefusal);
  SetTimeOrigin(decoded_);
  long long ms = FrameMs(decoded_);
  bool converted = ConvertFrame(decoded_, first);
  first->ms = ms;
  av_frame_unref(decoded_);
  if (!converted) return Refuse("its first picture cannot be converted");
  return true;
}

bool MovieDecoder::ChooseThreads() {
  const int most = static_cast<int>(
      std::clamp(std::thread::hardware_concurrency(), 1u, unsigned{MaxMovieDecoderThreads}));
  const long long shownWidth = width_ > 0 ? width_ : pictures_.width;
  const long long shownHeight = height_ > 0 ? height_ : pictures_.height;
  // Slice threads share the one picture being decoded; frame threads hold one each.
  threads_ = frameThreaded_ ? MovieThreadsWithin(pictures_, most, shownWidth, shownHeight)
                            : MovieThreadsWithin(pictures_, 1, shownWidth, shownHeight);
  if (threads_ > 0) {
    if (!frameThreaded_) threads_ = most;
    return true;
  }
  threads_ = 1;
  failure_ = MemoryRefusal(pictures_);
  return false;
}

std::string MovieDecoder::MemoryRefusal(const MoviePictures& pictures) const {
  // Before the first picture, the queue's frames are counted at the size the stream declares.
  const long long shownWidth = width_ > 0 ? width_ : pictures.width;
  const long long shownHeight = height_ > 0 ? height_ : pictures.height;
  return MovieMemoryRefusal(pictures, frameThreaded_ ? threads_ : 1, shownWidth, shownHeight);
}

bool MovieDecoder::EndWith(const std::string& refusal) {
  // The pictures sent before still come out; nothing more goes in.
  failure_ = refusal;
  MovieCodecs.avcodec_send_packet(codec_, nullptr);
  draining_ = true;
  return false;
}

bool MovieDecoder::PacketAllowed() {
  MoviePictures pictures = pictures_;
  std::string refusal =
      MoviePacketRefusal(format_->streams[stream_]->codecpar, packet_, &pictures);
  if (!refusal.empty()) return EndWith(refusal);
  // A size too large is refused here, before the decoder allocates for it.
  if (pictures.width != pictures_.width || pictures.height != pictures_.height) {
    refusal = SizeRefusal(pictures.width, pictures.height);
  }
  if (refusal.empty()) refusal = MemoryRefusal(pictures);
  if (!refusal.empty()) return EndWith(refusal);
  pictures_ = pictures;
  return true;
}

int MovieDecoder::ReadPacket() {
  for (;;) {
    // After a seek, the packets before a key frame are read and dropped: a stop ends that too.
    if (StopWanted()) return 0;
    int read = MovieCodecs.av_read_frame(format_, packet_);
    if (read < 0) {
      // End of file or a read error: empty what the decoder still holds.
      if (read != AVERROR_EOF && !StopWanted() && failure_.empty()) {
        // A demuxer that finds more streams than it may make gives up with an error.
        failure_ = format_->nb_streams >= static_cast<unsigned>(MaxMovieStreams)
                       ? "it has more than " + std::to_string(MaxMovieStreams) + " streams (" +
                             ErrorText(read) + ")"
                       : "it cannot be read on (" + ErrorText(read) + ")";
      }
      MovieCodecs.avcodec_send_packet(codec_, nullptr);
      draining_ = true;
      return 0;
    }
    bool wanted = packet_->stream_index == stream_ &&
                  (!needKeyFrame_ || (packet_->flags & AV_PKT_FLAG_KEY));
    if (wanted && !PacketAllowed()) {
      MovieCodecs.av_packet_unref(packet_);
      return 0;
    }
    int sent = 0;
    if (wanted) {
      needKeyFrame_ = false;
      sent = MovieCodecs.avcodec_send_packet(codec_, packet_);
    }
    MovieCodecs.av_packet_unref(packet_);
    if (wanted) return sent;
  }
}

bool MovieDecoder::ReceiveFrame(AVFrame* frame) {
  // A packet the decoder rejects as broken is dropped and decoding goes on with the next, up to
  // MaxDecodeErrors in a row (a decoder refusing pictures beyond its limits rejects them all).
  int errors = 0;
  int lastError = 0;
  auto noteError = [&](int result) {
    if (result >= 0 || result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
    ++errors;
    lastError = result;
  };
  while (!ended_) {
    if (StopWanted()) return false;
    int result = MovieCodecs.avcodec_receive_frame(codec_, frame);
    if (result >= 0) {
      std::string refusal = SizeRefusal(frame->width, frame->height);
      if (refusal.empty()) {
        refusal = MemoryRefusal(DecodedPictures(format_->streams[stream_]->codecpar, pictures_,
                                                frame->width, frame->height, frame->format));
      }
      if (refusal.empty()) return true;
      av_frame_unref(frame);
      failure_ = refusal;
      ended_ = true;
      return false;
    }
    noteError(result);
    if (draining_ || errors >= MaxDecodeErrors) {
      ended_ = true;
      continue;
    }
    noteError(ReadPacket());
    // A stream that changes to a size beyond the limits is stopped there: the decoder refuses its
    // pictures, and would go on refusing every packet to the end of the file.
    if (codec_->width > 0 && codec_->height > 0) {
      std::string refusal = SizeRefusal(codec_->width, codec_->height);
      // A size the packets did not show (a codec whose headers are not read here) is counted.
      if (refusal.empty() && (codec_->width != pictures_.width || codec_->height != pictures_.height)) {
        refusal = MemoryRefusal(DecodedPictures(format_->streams[stream_]->codecpar, pictures_,
                                                codec_->width, codec_->height, codec_->pix_fmt));
      }
      if (!refusal.empty()) {
        failure_ = refusal;
        ended_ = true;
        return false;
      }
    }
  }
  if (errors >= MaxDecodeErrors && failure_.empty()) {
    failure_ = "the decoder rejected " + std::to_string(errors) + " packets in a row (" +
               ErrorText(lastError) + ")";
  }
  return false;
}

// AVI keeps its frames in decode order with a frame rate: FFmpeg's time stamps there are decode
// times, and those it guesses for frames after B-frames run one or two frames late. The decoder
// hands out each frame, in presentation order, when it is sent the packet that follows it by its
// reordering delay, so the decode time of that packet, less that of the first frame's, is the
// frame's presentation time, from the first frame on and after every seek.
void MovieDecoder::SetTimeOrigin(const AVFrame* first) {
  decodeTimes_ = std::strcmp(format_->iformat->name, "avi") == 0;
  originTicks_ = startTicks_;
  if (decodeTimes_ && first->pkt_dts != AV_NOPTS_VALUE) originTicks_ = first->pkt_dts;
}

long long MovieDecoder::FrameMs(const AVFrame* frame) {
  long long ticks = decodeTimes_ ? frame->pkt_dts : frame->best_effort_timestamp;
  if (ticks == AV_NOPTS_VALUE && !decodeTimes_) ticks = frame->pts;
  long long relative = 0;
  long long ms = lastMs_ < 0 ? 0 : lastMs_ + frameMs_;
  if (ticks != AV_NOPTS_VALUE && !__builtin_sub_overflow(ticks, originTicks_, &relative)) {
    ms = av_rescale_q(relative, format_->streams[stream_]->time_base, Milliseconds);
  }
  // Time stamps before the start, or absurdly far (a broken file), are clamped.
  ms = std::clamp(ms, 0LL, 1LL << 40);
  lastMs_ = ms;
  return ms;
}

bool MovieDecoder::ConvertFrame(const AVFrame* source, MovieFrame* frame) {
  int chromaWidth = (width_ + 1) / 2;
  int chromaHeight = (height_ + 1) / 2;
  frame->width = width_;
  frame->height = height_;
  frame->pitches[0] = width_;
  frame->pitches[1] = chromaWidth;
  frame->pitches[2] = chromaWidth;
  frame->planes[0].resize(static_cast<size_t>(width_) * height_);
  frame->planes[1].resize(static_cast<size_t>(chromaWidth) * chromaHeight);
  frame->planes[2].resize(static_cast<size_t>(chromaWidth) * chromaHeight);
  // The texture draws BT.601 limited-range YUV; other colour spaces and ranges are converted.
  const bool yuv = YuvFormat(source->format);
  const int matrix = yuv ? ColourMatrix(source->colorspace) : SWS_CS_ITU601;
  const bool fullRange =
      yuv && (source->color_range == AVCOL_RANGE_JPEG || JpegRangeFormat(source->format));
  if (source->format == AV_PIX_FMT_YUV420P && source->width == width_ &&
      source->height == height_ && matrix == SWS_CS_ITU601 && !fullRange) {
    av_image_copy_plane(frame->planes[0].data(), width_, source->data[0], source->linesize[0],
                        width_, height_);
    for (int plane = 1; plane < 3; ++plane) {
      av_image_copy_plane(frame->planes[plane].data(), chromaWidth, source->data[plane],
                          source->linesize[plane], chromaWidth, chromaHeight);
    }
    return true;
  }
  if (source->width < 1 || source->height < 1 || source->format < 0) return false;
  if (!PrepareScaler(source, matrix, fullRange)) return false;
  uint8_t* planes[4] = {frame->planes[0].data(), frame->planes[1].data(), frame->planes[2].data(),
                        nullptr};
  int pitches[4] = {frame->pitches[0], frame->pitches[1], frame->pitches[2], 0};
  return MovieCodecs.sws_scale(scaler_, source->data, source->linesize, 0, source->height, planes, pitches) > 0;
}

bool MovieDecoder::PrepareScaler(const AVFrame* source, int matrix, bool fullRange) {
  const int key[5] = {source->width, source->height, source->format, matrix, fullRange ? 1 : 0};
  if (scaler_ && std::equal(key, key + 5, scalerKey_)) return true;
  if (scaler_) MovieCodecs.sws_freeContext(scaler_);
  scaler_ = MovieCodecs.sws_alloc_context();
  if (!scaler_) return false;
  std::copy(key, key + 5, scalerKey_);
  // The ranges are set before the scaler is made: a plain copy chosen for equal formats would
  // ignore them.
  av_opt_set_int(scaler_, "srcw", source->width, 0);
  av_opt_set_int(scaler_, "srch", source->height, 0);
  av_opt_set_int(scaler_, "src_format", source->format, 0);
  av_opt_set_int(scaler_, "src_range", fullRange ? 1 : 0, 0);
  av_opt_set_int(scaler_, "dstw", width_, 0);
  av_opt_set_int(scaler_, "dsth", height_, 0);
  av_opt_set_int(scaler_, "dst_format", AV_PIX_FMT_YUV420P, 0);
  av_opt_set_int(scaler_, "dst_range", 0, 0);
  av_opt_set_int(scaler_, "sws_flags", SWS_BILINEAR, 0);
  bool made = MovieCodecs.sws_init_context(scaler_, nullptr, nullptr) >= 0;
  // Between two YUV formats of different matrices swscale converts through RGB.
  if (made && matrix != SWS_CS_ITU601) {
    made = MovieCodecs.sws_setColorspaceDetails(
               scaler_, MovieCodecs.sws_getCoefficients(matrix), fullRange ? 1 : 0,
               MovieCodecs.sws_getCoefficients(SWS_CS_ITU601), 0, 0, 1 << 16, 1 << 16) >= 0;
  }
  if (made) return true;
  MovieCodecs.sws_freeContext(scaler_);
  scaler_ = nullptr;
  return false;
}

bool MovieDecoder::DecodeNext(MovieFrame* frame) {
  if (!open_) return false;
  if (hasHeld_) {
    hasHeld_ = false;
    bool converted = ConvertFrame(held_, frame);
    frame->ms = heldMs_;
    av_frame_unref(held_);
    if (converted) return true;
  }
  while (ReceiveFrame(decoded_)) {
    long long ms = FrameMs(decoded_);
    bool converted = ConvertFrame(decoded_, frame);
    frame->ms = ms;
    av_frame_unref(decoded_);
    if (converted) return true;
  }
  if (!failure_.empty()) StopPlaying(failure_);
  return false;
}

bool MovieDecoder::SeekBefore(long long ms) {
  MovieCodecs.avcodec_flush_buffers(codec_);
  av_frame_unref(held_);
  hasHeld_ = false;
  draining_ = false;
  ended_ = false;
  lastMs_ = -1;
  // From the very start every packet decodes; elsewhere decoding must begin at a key frame.
  needKeyFrame_ = ms > 0;
  if (ms <= 0 && SeeksByBytesToStart(format_->iformat)) return SeekToStart();
  long long ticks = startTicks_;
  if (ms > 0) ticks += av_rescale_q(ms, Milliseconds, format_->streams[stream_]->time_base);
  if (MovieCodecs.av_seek_frame(format_, stream_, ticks, AVSEEK_FLAG_BACKWARD) >= 0) return true;
  return MovieCodecs.avformat_seek_file(format_, stream_, INT64_MIN, ticks, INT64_MAX, 0) >= 0;
}

// Byte 0 stands for the first byte of the streams' data.
bool MovieDecoder::SeekToStart() {
  return MovieCodecs.av_seek_frame(format_, stream_, 0, AVSEEK_FLAG_BYTE) >= 0;
}

int MovieDecoder::DecodeUpTo(long long ms, bool fromStart, MovieFrame* frame) {
  bool have = false;
  while (ReceiveFrame(decoded_)) {
    long long at = FrameMs(decoded_);
    if (!have && at > ms && !fromStart) {
      av_frame_unref(decoded_);
      return 0;
    }
    if (!have || at <= ms) {
      av_frame_unref(held_);
      av_frame_move_ref(held_, decoded_);
      heldMs_ = at;
      have = true;
      continue;
    }
    // held_ is the frame showing at ms; the one just decoded comes next.
    bool converted = ConvertFrame(held_, frame);
    frame->ms = heldMs_;
    av_frame_unref(held_);
    av_frame_move_ref(held_, decoded_);
    heldMs_ = at;
    hasHeld_ = true;
    return converted ? 1 : -1;
  }
  if (StopWanted()) return -1;
  if (!have) return fromStart ? -1 : 0;
  // The track ended: the last frame stays on.
  bool converted = ConvertFrame(held_, frame);
  frame->ms = heldMs_;
  av_frame_unref(held_);
  return converted ? 1 : -1;
}

bool MovieDecoder::SeekTo(long long ms, MovieFrame* frame) {
  if (!open_) return false;
  ms = std::max(ms, 0LL);
  long long back = 0;
  for (int tries = 0; tries < MaxSeekTries && !StopWanted(); ++tries) {
    long long from = tries == MaxSeekTries - 1 ? 0 : ms - back;
    back = back == 0 ? FirstSeekBackMs : back * 4;
    if (!SeekBefore(from)) {
      if (from <= 0) break;
      continue;
    }
    int result = DecodeUpTo(ms, from <= 0, frame);
    if (result > 0) return true;
    if (result < 0 || from <= 0) break;
  }
  av_frame_unref(held_);
  hasHeld_ = false;
  ended_ = true;
  if (!failure_.empty()) StopPlaying(failure_);
  return false;
}
