// Ogg Vorbis files through libvorbisfile: every link folded to stereo and, when its rate differs
// from the first link's, resampled to it, so a chained file plays as one stream at one rate.
extern "C" {
#include <libswresample/swresample.h>
}
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <numeric>
#include <vector>

#include "platform/common/bounded_math.h"
#include "platform/sdl/sound_decoder.h"
#include "platform/sdl/sound_downmix.h"
#include "platform/sdl/sound_resample.h"
#include "platform/sdl/vorbis_setup.h"
#include "platform/system.h"

namespace {
// Source frames asked of libvorbisfile at a time.
constexpr int ReadFrames = 4096;

// One open file and where its output stands.
struct VorbisSource {
  OggVorbis_File file;
  int rate = 0;                          // output rate: the first link's
  std::vector<std::int64_t> linkPcm;     // the file's own frames before each link
  std::vector<std::int64_t> linkStart;   // output frames before each link
  std::vector<std::int64_t> linkFrames;  // output frames of each link
  int link = -1;                         // the link the output stands in; -1 before the first
  std::int64_t linkOut = 0;              // output frames of that link made so far
  StereoDownmix mix;
  SwrContext* resampler = nullptr;       // the link's, when its rate is not `rate`
  std::int64_t skip = 0;                 // output frames still to drop after a seek
  std::vector<float> pending;            // stereo output made and not yet read
  std::size_t pendingAt = 0;             // frames of `pending` already read
  std::vector<float> folded;             // scratch: one read folded to stereo
};

VorbisSource* SourceOf(SoundDecoder* decoder) { return static_cast<VorbisSource*>(decoder->library); }

long LinkRate(VorbisSource* source, int link) {
  const vorbis_info* info = ov_info(&source->file, link);
  return info && info->rate > 0 ? info->rate : source->rate;
}

// Frame counts past this are taken as this (a file may declare any granule position).
constexpr std::int64_t MaxFrames = std::int64_t{1} << 50;

// Output frames `frames` of a link at `rate` make at the output rate.
std::int64_t OutputFrames(std::int64_t frames, long rate, int outRate) {
  const __int128 out = (static_cast<__int128>(frames) * outRate + rate / 2) / rate;
  return out > MaxFrames ? MaxFrames : static_cast<std::int64_t>(out);
}

// Appends stereo frames of the present link to the output, dropping what a seek still skips; at
// most `limit` frames (a link's drained resampler gives no more than its length).
void Emit(VorbisSource* source, const float* frames, std::int64_t count,
          std::int64_t limit = std::numeric_limits<std::int64_t>::max()) {
  count = std::clamp<std::int64_t>(limit - source->linkOut, 0, count);
  source->linkOut += count;
  const std::int64_t dropped = std::min(count, source->skip);
  source->skip -= dropped;
  source->pending.insert(source->pending.end(), frames + 2 * dropped, frames + 2 * count);
}

// The present link's length at the output rate, as the file declares it; -1 when not known.
std::int64_t LinkLength(const VorbisSource* source) {
  return source->link >= 0 && source->link < static_cast<int>(source->linkFrames.size())
             ? source->linkFrames[source->link]
             : -1;
}

// Resamples stereo frames of the link into the output; none drains the resampler.
void Resample(VorbisSource* source, const float* frames, int count) {
  const int room = std::max(swr_get_out_samples(source->resampler, count), 0) + 16;
  std::vector<float> out(2 * static_cast<std::size_t>(room));
  std::uint8_t* outPlanes[1] = {reinterpret_cast<std::uint8_t*>(out.data())};
  const std::uint8_t* inPlanes[1] = {reinterpret_cast<const std::uint8_t*>(frames)};
  const int made = swr_convert(source->resampler, outPlanes, room, count > 0 ? inPlanes : nullptr, count);
  const std::int64_t length = LinkLength(source);
  const bool draining = count == 0 && length >= 0;
  if (made > 0) Emit(source, out.data(), made, draining ? length : std::numeric_limits<std::int64_t>::max());
}

// Ends the present link: drains its resampler and, when another link follows, fills it out with
// silence to its declared length, so that each link starts where a seek puts it.
void EndLink(VorbisSource* source, bool followed) {
  if (source->link < 0) return;
  if (source->resampler) Resample(source, nullptr, 0);
  swr_free(&source->resampler);
  const std::int64_t length = LinkLength(source);
  if (followed && length >= 0) {
    const std::vector<float> silence(512, 0.0f);
    while (source->linkOut < length)
      Emit(source, silence.data(), std::min<std::int64_t>(256, length - source->linkOut));
  }
  source->link = -1;
}

// Makes `link` the present one, `made` of its output frames behind; false when no resampler
// can be made for it.
bool StartLink(VorbisSource* source, int link, std::int64_t made) {
  const vorbis_info* info = ov_info(&source->file, link);
  source->link = link;
  source->linkOut = made;
  source->mix = VorbisDownmix(info ? info->channels : 0);
  swr_free(&source->resampler);
  const long rate = LinkRate(source, link);
  if (rate != source->rate) source->resampler = OpenResampler(static_cast<int>(rate), source->rate);
  return rate == source->rate || source->resampler;
}

// Decodes the next piece of the file into the output; false at its end.
bool DecodeMore(VorbisSource* source) {
  for (int attempt = 0; attempt < 64; ++attempt) {
    float** planes = nullptr;
    int link = 0;
    // A link resampled up asks for fewer frames, so that one read makes about ReadFrames.
    const long asked = source->link < 0 ? ReadFrames
                                        : std::clamp<long>(ReadFrames * LinkRate(source, source->link) / source->rate,
                                                           64, ReadFrames);
    const long got = ov_read_float(&source->file, &planes, static_cast<int>(asked), &link);
    if (got == OV_HOLE) continue;  // a gap in the stream; the data goes on after it
    if (got <= 0) {
      EndLink(source, false);
      return false;
    }
    if (link != source->link) {
      EndLink(source, true);
      if (!StartLink(source, link, 0)) return false;
    }
    source->folded.resize(2 * static_cast<std::size_t>(got));
    DownmixPlanar(source->mix, planes, got, source->folded.data());
    if (source->resampler) Resample(source, source->folded.data(), static_cast<int>(got));
    else Emit(source, source->folded.data(), got);
    return true;
  }
  return false;
}

void FreeSource(VorbisSource* source) {
  swr_free(&source->resampler);
  ov_clear(&source->file);
  delete source;
}
}  // namespace

int OpenVorbisFile(const std::string& path, SoundDecoder* decoder) {
  std::FILE* stream = std::fopen(path.c_str(), "rb");
  if (!stream) return -1;
  CheckVorbisHookOnce();
  std::string refusal = CheckVorbisLinks(stream);
  auto* source = new VorbisSource;
  int opened = -1;
  if (refusal.empty() && std::fseek(stream, 0, SEEK_SET) == 0) {
    BeginVorbisOpen();
    opened = ov_open(stream, &source->file, nullptr, 0);  // owns the stream once it succeeds
    refusal = EndVorbisOpen();
  }
  if (opened != 0) {
    if (!refusal.empty()) WriteLog("Sound: " + path + " refused: " + refusal);
    std::fclose(stream);
    delete source;
    return -1;
  }
  const vorbis_info* info = ov_info(&source->file, 0);
  if (!info || info->rate <= 0 || info->channels <= 0 || info->rate > MaxSoundRate) {
    FreeSource(source);
    return -1;
  }
  source->rate = static_cast<int>(info->rate);
  // The length of each link at the output rate; the file's when it is not known link by link.
  const int links = ov_seekable(&source->file) ? static_cast<int>(ov_streams(&source->file)) : 0;
  std::int64_t pcm = 0;
  std::int64_t out = 0;
  for (int link = 0; link < links; ++link) {
    const long rate = LinkRate(source, link);
    if (rate < MinSoundRate || rate > MaxSoundRate) {
      WriteLog("Sound: " + path + " refused: link " + std::to_string(link) + " has a rate of " +
               std::to_string(rate) + " Hz");
      FreeSource(source);
      return -1;
    }
    const ogg_int64_t frames = ov_pcm_total(&source->file, link);
    if (frames < 0) break;
    source->linkPcm.push_back(pcm);
    source->linkStart.push_back(out);
    source->linkFrames.push_back(OutputFrames(frames, rate, source->rate));
    pcm = SaturatingSum(pcm, frames, MaxFrames);
    out = SaturatingSum(out, source->linkFrames.back(), MaxFrames);
  }
  if (static_cast<int>(source->linkFrames.size()) != links) {
    source->linkPcm.clear(), source->linkStart.clear(), source->linkFrames.clear();
  }
  // libvorbisfile may leave a chained file's read position past its first link after the open.
  if (links > 1 && ov_pcm_seek(&source->file, 0) != 0) {
    FreeSource(source);
    return -1;
  }
  decoder->kind = DecoderVorbis;
  decoder->library = source;
  decoder->rate = source->rate;
  decoder->totalFrames = links > 0 && !source->linkFrames.empty() ? out : -1;
  return 0;
}

int ReadVorbis(SoundDecoder* decoder, float* out, int frames) {
  VorbisSource* source = SourceOf(decoder);
  while (source->pending.size() / 2 <= source->pendingAt)
    if (!DecodeMore(source) && source->pending.size() / 2 <= source->pendingAt) return 0;
  const std::size_t count = std::min<std::size_t>(frames, source->pending.size() / 2 - source->pendingAt);
  std::copy_n(source->pending.data() + 2 * source->pendingAt, 2 * count, out);
  source->pendingAt += count;
  if (source->pendingAt == source->pending.size() / 2) {
    source->pending.clear();
    source->pendingAt = 0;
  }
  return static_cast<int>(count);
}

// In a link at another rate the file is sought to a frame whose output time is a whole output
// frame (a multiple of rate / gcd of the two rates), and the output frames before the target are
// dropped, so the target is exact.
int SeekVorbis(SoundDecoder* decoder, std::int64_t frame) {
  VorbisSource* source = SourceOf(decoder);
  const int links = static_cast<int>(source->linkFrames.size());
  if (links == 0) return -1;
  int link = 0;
  while (link + 1 < links && frame >= source->linkStart[link + 1]) ++link;
  const std::int64_t local = frame - source->linkStart[link];
  if (local > source->linkFrames[link]) return -1;
  const long rate = LinkRate(source, link);
  std::int64_t sourceFrame = local;
  std::int64_t aligned = local;
  if (rate != source->rate) {
    const std::int64_t step = rate / std::gcd(rate, static_cast<long>(source->rate));
    sourceFrame = static_cast<std::int64_t>(static_cast<__int128>(local) * rate / source->rate / step * step);
    aligned = static_cast<std::int64_t>(static_cast<__int128>(sourceFrame) * source->rate / rate);
  }
  swr_free(&source->resampler);
  source->link = -1;
  source->pending.clear();
  source->pendingAt = 0;
  if (ov_pcm_seek(&source->file, source->linkPcm[link] + sourceFrame) != 0) return -1;
  if (!StartLink(source, link, aligned)) return -1;
  source->skip = local - aligned;
  return 0;
}

void CloseVorbis(SoundDecoder* decoder) {
  FreeSource(SourceOf(decoder));
  decoder->library = nullptr;
}
