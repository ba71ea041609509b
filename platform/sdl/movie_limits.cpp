// The codec whitelist, the packet checks and the memory budget of movies.
#include "platform/sdl/movie_limits.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/sdl/movie_codecs.h"

namespace {

// The video codecs of chart movies, the pictures each keeps as references and the bytes of its
// largest pixel format, per two pixels. H.264 declares its references; 17 is its largest (16
// references and a picture waiting for its turn).
struct PlayedCodec {
  AVCodecID id;
  int kept;
  int worstBytesPer2Pixels;
};
const PlayedCodec PlayedCodecs[] = {
    {AV_CODEC_ID_MPEG1VIDEO, 2, 3}, {AV_CODEC_ID_MPEG2VIDEO, 2, 6}, {AV_CODEC_ID_MPEG4, 2, 12},
    {AV_CODEC_ID_MSMPEG4V1, 2, 3},  {AV_CODEC_ID_MSMPEG4V2, 2, 3},  {AV_CODEC_ID_MSMPEG4V3, 2, 3},
    {AV_CODEC_ID_H264, 17, 12},     {AV_CODEC_ID_VP8, 3, 3},        {AV_CODEC_ID_VP9, 8, 12},
    {AV_CODEC_ID_THEORA, 2, 6},     {AV_CODEC_ID_WMV1, 2, 3},       {AV_CODEC_ID_WMV2, 2, 3},
    {AV_CODEC_ID_WMV3, 2, 3},       {AV_CODEC_ID_VC1, 2, 3},        {AV_CODEC_ID_FLV1, 2, 3},
    {AV_CODEC_ID_GIF, 1, 8},        {AV_CODEC_ID_MJPEG, 0, 12},
};

// Motion vectors, reference indices and macroblock types kept beside each picture of a codec with
// motion, per pixel (H.264's per-picture tables come to about a third of a byte a pixel).
constexpr long long MotionTableBytesPer2Pixels = 1;
// Scans one JPEG picture may have: one per component of a non-interleaved baseline picture.
constexpr int MaxJpegScans = 4;

const PlayedCodec* FindPlayed(AVCodecID id) {
  for (const PlayedCodec& codec : PlayedCodecs) {
    if (codec.id == id) return &codec;
  }
  return nullptr;
}

std::string Megabytes(long long bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20); }

// Bits of an H.264 NAL unit, its emulation prevention bytes removed; reads past the end give 0.
class NalBits {
 public:
  NalBits(const uint8_t* data, size_t size) {
    int zeros = 0;
    for (size_t i = 0; i < size; ++i) {
      if (zeros >= 2 && data[i] == 3) {
        zeros = 0;
        continue;
      }
      bytes_.push_back(data[i]);
      zeros = data[i] == 0 ? zeros + 1 : 0;
    }
  }
  bool Over() const { return at_ > bytes_.size() * 8; }
  uint32_t Bit() {
    const size_t at = at_++;
    if (at >= bytes_.size() * 8) return 0;
    return (bytes_[at / 8] >> (7 - at % 8)) & 1;
  }
  uint32_t Bits(int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 1 | Bit();
    return value;
  }
  // Exp-Golomb; values beyond 32 bits, or a code running off the end, give UINT32_MAX.
  uint32_t Ue() {
    int zeros = 0;
    while (Bit() == 0) {
      if (++zeros > 31 || Over()) return UINT32_MAX;
    }
    return static_cast<uint32_t>((uint64_t{1} << zeros) - 1 + Bits(zeros));
  }
  int32_t Se() {
    const uint32_t code = Ue();
    if (code == UINT32_MAX) return 0;
    return code & 1 ? static_cast<int32_t>(code / 2 + 1) : -static_cast<int32_t>(code / 2);
  }

 private:
  std::vector<uint8_t> bytes_;
  size_t at_ = 0;
};

void SkipScalingList(NalBits* bits, int size) {
  int last = 8;
  int next = 8;
  for (int j = 0; j < size && !bits->Over(); ++j) {
    if (next != 0) next = (last + bits->Se() + 256) % 256;
    last = next == 0 ? last : next;
  }
}

// The pictures an H.264 sequence parameter set (NAL payload after its header byte) declares; false
// when it cannot be read.
bool ReadSequenceParameters(const uint8_t* data, size_t size, MoviePictures* pictures) {
  NalBits bits(data, size);
  const uint32_t profile = bits.Bits(8);
  bits.Bits(16);
  bits.Ue();
  uint32_t chroma = 1;
  uint32_t depth = 8;
  static const uint32_t HighProfiles[] = {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};
  if (std::find(std::begin(HighProfiles), std::end(HighProfiles), profile) != std::end(HighProfiles)) {
    chroma = bits.Ue();
    if (chroma == 3) bits.Bit();
    depth = 8 + std::max(bits.Ue(), bits.Ue());
    bits.Bit();
    if (bits.Bit()) {
      for (int i = 0; i < (chroma == 3 ? 12 : 8); ++i) {
        if (bits.Bit()) SkipScalingList(&bits, i < 6 ? 16 : 64);
      }
    }
  }
  bits.Ue();
  const uint32_t order = bits.Ue();
  if (order == 0) {
    bits.Ue();
  } else if (order == 1) {
    bits.Bit();
    bits.Se();
    bits.Se();
    const uint32_t cycle = bits.Ue();
    if (cycle > 255) return false;
    for (uint32_t i = 0; i < cycle; ++i) bits.Se();
  }
  const uint32_t references = bits.Ue();
  bits.Bit();
  const uint32_t widthMbs = bits.Ue();
  const uint32_t heightUnits = bits.Ue();
  const uint32_t framesOnly = bits.Bit();
  if (bits.Over() || chroma > 3 || depth > 14 || references > 16 || widthMbs > 65535 ||
      heightUnits > 65535) {
    return false;
  }
  const long long width = (widthMbs + 1LL) * 16;
  const long long height = (heightUnits + 1LL) * 16 * (framesOnly ? 1 : 2);
  const long long samples = width * height;
  const long long chromaSamples[] = {0, samples / 2, samples, samples * 2};
  pictures->width = width;
  pictures->height = height;
  pictures->frameBytes = (samples + chromaSamples[chroma]) * (depth > 8 ? 2 : 1) +
                         samples / 2 * MotionTableBytesPer2Pixels;
  pictures->kept = static_cast<int>(references) + 1;
  return true;
}

// Calls `found` with each NAL unit of H.264 data: length-prefixed when lengthSize is 1 to 4, else
// with start codes.
template <typename Found>
void ForEachNal(const uint8_t* data, size_t size, int lengthSize, Found found) {
  if (lengthSize >= 1 && lengthSize <= 4) {
    size_t at = 0;
    while (at + lengthSize <= size) {
      size_t length = 0;
      for (int i = 0; i < lengthSize; ++i) length = length << 8 | data[at + i];
      at += lengthSize;
      if (length > size - at) length = size - at;
      if (length > 0) found(data + at, length);
      at += length;
    }
    return;
  }
  size_t at = 0;
  size_t start = SIZE_MAX;
  while (at + 3 <= size) {
    if (data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 1) {
      if (start != SIZE_MAX) found(data + start, at - start);
      at += 3;
      start = at;
      continue;
    }
    ++at;
  }
  if (start != SIZE_MAX && start < size) found(data + start, size - start);
}

// The length of the NAL units' size fields in an avcC extradata; 0 for start codes.
int NalLengthSize(const AVCodecParameters* parameters) {
  const uint8_t* extra = parameters->extradata;
  if (!extra || parameters->extradata_size < 7 || extra[0] != 1) return 0;
  return (extra[4] & 3) + 1;
}

// The H.264 sequence parameter sets in NAL units; true when one was read into *pictures.
bool ReadH264Units(const uint8_t* data, size_t size, int lengthSize, MoviePictures* pictures) {
  bool read = false;
  ForEachNal(data, size, lengthSize, [&](const uint8_t* nal, size_t length) {
    if ((nal[0] & 0x1F) == 7 && length > 1) read |= ReadSequenceParameters(nal + 1, length - 1, pictures);
  });
  return read;
}

// The sequence parameter sets of an avcC or Annex B extradata.
bool ReadH264Extradata(const AVCodecParameters* parameters, MoviePictures* pictures) {
  const uint8_t* extra = parameters->extradata;
  const size_t size = parameters->extradata_size > 0 ? parameters->extradata_size : 0;
  if (!extra) return false;
  if (NalLengthSize(parameters) == 0) return ReadH264Units(extra, size, 0, pictures);
  bool read = false;
  size_t at = 6;
  for (int sets = extra[5] & 0x1F; sets > 0 && at + 2 <= size; --sets) {
    const size_t length = std::min<size_t>(extra[at] << 8 | extra[at + 1], size - at - 2);
    if (length > 1 && (extra[at + 2] & 0x1F) == 7) {
      read |= ReadSequenceParameters(extra + at + 3, length - 1, pictures);
    }
    at += 2 + length;
  }
  return read;
}

// Why an MJPEG packet is not decoded; its last frame header sets *pictures.
std::string JpegRefusal(const uint8_t* data, size_t size, MoviePictures* pictures) {
  int scans = 0;
  size_t at = 0;
  while (at + 1 < size) {
    if (data[at] != 0xFF) {
      ++at;
      continue;
    }
    const uint8_t marker = data[at + 1];
    // Fill bytes, stuffed zeros, restarts and the markers without a length.
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) {
      at += 2;
      continue;
    }
    if (at + 4 > size) break;
    const size_t length = data[at + 2] << 8 | data[at + 3];
    const bool frameHeader = (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 &&
                              marker != 0xC8 && marker != 0xCC) ||
                             marker == 0xF7;
    if (frameHeader) {
      if (marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE) {
        return "a picture of its MJPEG track is a progressive JPEG";
      }
      if (marker == 0xC3 || marker == 0xC7 || marker == 0xCB || marker == 0xCF || marker == 0xF7) {
        return "a picture of its MJPEG track is a lossless JPEG";
      }
      if (marker >= 0xC9) return "a picture of its MJPEG track is an arithmetic-coded JPEG";
      if (marker == 0xC5) return "a picture of its MJPEG track is a hierarchical JPEG";
      const int components = at + 10 <= size ? data[at + 9] : 0;
      if (components > 0 && at + 10 + 3 * static_cast<size_t>(components) <= size) {
        const long long precision = data[at + 4];
        const long long height = data[at + 5] << 8 | data[at + 6];
        const long long width = data[at + 7] << 8 | data[at + 8];
        // Each component is sampled at its factors over the largest ones.
        int most = 1;
        for (int i = 0; i < components; ++i) most = std::max(most, data[at + 11 + 3 * i] >> 4);
        int mostDown = 1;
        for (int i = 0; i < components; ++i) mostDown = std::max(mostDown, data[at + 11 + 3 * i] & 15);
        long long samples = 0;
        for (int i = 0; i < components; ++i) {
          const int across = std::max(1, data[at + 11 + 3 * i] >> 4);
          const int down = std::max(1, data[at + 11 + 3 * i] & 15);
          samples += width * across / most * height * down / mostDown;
        }
        pictures->width = width;
        pictures->height = height;
        pictures->frameBytes = samples * (precision > 8 ? 2 : 1);
      }
    }
    if (marker == 0xDA && ++scans > MaxJpegScans) {
      return "a picture of its MJPEG track has more than " + std::to_string(MaxJpegScans) + " scans";
    }
    // After a scan's header its coded data follows, read byte by byte up to the next marker.
    at += 2 + length;
  }
  return "";
}

}  // namespace

const char* const MovieProbeDecoders =
    "mpeg1video,mpeg2video,mpeg4,msmpeg4v1,msmpeg4v2,msmpeg4,vp8,vp9,theora,wmv1,wmv2,wmv3,vc1,flv,"
    "gif,mjpeg";

std::string MovieOpenTooLong(long long limitMs) {
  return "opening it took more than " + std::to_string(limitMs / 1000) + " s";
}

std::string MovieCodecRefusal(const AVCodecParameters* parameters, const char* container) {
  const char* name = MovieCodecs.avcodec_get_name(parameters->codec_id);
  if (!FindPlayed(parameters->codec_id)) {
    return std::string("its video codec ") + name + " is not one movies are made with";
  }
  // GIF pictures are played as a GIF file's own animation only.
  if (parameters->codec_id == AV_CODEC_ID_GIF && std::strcmp(container, "gif") != 0) {
    return std::string("its video codec ") + name + " is a picture codec inside a " + container +
           " file";
  }
  return "";
}

MoviePictures TrackPictures(const AVCodecParameters* parameters) {
  MoviePictures pictures;
  const PlayedCodec* codec = FindPlayed(parameters->codec_id);
  pictures.kept = codec ? codec->kept : 17;
  if (parameters->codec_id == AV_CODEC_ID_H264 && ReadH264Extradata(parameters, &pictures)) {
    return pictures;
  }
  // Every MJPEG picture's own header is counted before it is decoded.
  if (parameters->codec_id == AV_CODEC_ID_MJPEG && parameters->format < 0) {
    pictures.width = parameters->width;
    pictures.height = parameters->height;
    return pictures;
  }
  return DecodedPictures(parameters, pictures, parameters->width, parameters->height,
                         parameters->format);
}

MoviePictures DecodedPictures(const AVCodecParameters* parameters, const MoviePictures& track,
                              long long width, long long height, int pixelFormat) {
  MoviePictures pictures = track;
  pictures.width = width;
  pictures.height = height;
  const long long pixels = width * height;
  const int bytes = pixelFormat >= 0 && width > 0 && height > 0 && width <= INT32_MAX &&
                            height <= INT32_MAX
                        ? av_image_get_buffer_size(static_cast<AVPixelFormat>(pixelFormat),
                                                   static_cast<int>(width), static_cast<int>(height), 1)
                        : -1;
  const PlayedCodec* codec = FindPlayed(parameters->codec_id);
  pictures.frameBytes = bytes > 0 ? bytes : pixels * (codec ? codec->worstBytesPer2Pixels : 12) / 2;
  // Intra-only codecs keep no motion tables.
  if (parameters->codec_id != AV_CODEC_ID_MJPEG && parameters->codec_id != AV_CODEC_ID_GIF) {
    pictures.frameBytes += pixels / 2 * MotionTableBytesPer2Pixels;
  }
  return pictures;
}

int MovieQueueLength(long long width, long long height) {
  // Up to 4 frames, fewer for large pictures so that the queue holds at most 64 MB, but always one.
  constexpr long long MaxQueuedFrames = 4;
  constexpr long long QueueBudgetBytes = 64LL * 1024 * 1024;
  const long long frameBytes = width * height * 3 / 2 + 1;
  return static_cast<int>(std::clamp<long long>(QueueBudgetBytes / frameBytes, 1, MaxQueuedFrames));
}

long long MovieMemoryBytes(const MoviePictures& pictures, int threads, long long shownWidth,
                           long long shownHeight) {
  const long long decoder = pictures.frameBytes * (pictures.kept + threads + 1);
  const long long shownBytes = shownWidth * shownHeight * 3 / 2;
  return decoder + shownBytes * (MovieQueueLength(shownWidth, shownHeight) + 2);
}

int MovieThreadsWithin(const MoviePictures& pictures, int most, long long shownWidth,
                       long long shownHeight) {
  int threads = 0;
  while (threads < most &&
         MovieMemoryBytes(pictures, threads + 1, shownWidth, shownHeight) <= MovieMemoryBudget) {
    ++threads;
  }
  return threads;
}

std::string MovieMemoryRefusal(const MoviePictures& pictures, int threads, long long shownWidth,
                               long long shownHeight) {
  const long long bytes = MovieMemoryBytes(pictures, threads, shownWidth, shownHeight);
  if (bytes <= MovieMemoryBudget) return "";
  return "its pictures of " + std::to_string(pictures.width) + " x " +
         std::to_string(pictures.height) + " need " + Megabytes(bytes) + " MB, more than the " +
         Megabytes(MovieMemoryBudget) + " MB a movie may take";
}

std::string MoviePacketRefusal(const AVCodecParameters* parameters, const AVPacket* packet,
                               MoviePictures* pictures) {
  if (!packet->data || packet->size <= 0) return "";
  const size_t size = static_cast<size_t>(packet->size);
  if (parameters->codec_id == AV_CODEC_ID_MJPEG) return JpegRefusal(packet->data, size, pictures);
  if (parameters->codec_id == AV_CODEC_ID_H264) {
    ReadH264Units(packet->data, size, NalLengthSize(parameters), pictures);
  }
  return "";
}
