// Recognising a sound file by its first bytes, and the calls common to every source.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/sdl/sound_decoder.h"

namespace {
// Zero bytes allowed between an ID3 tag and the first MP3 frame.
constexpr long Mp3PaddingLimit = 65536;

// Reads up to `count` bytes at `offset`; the count read.
std::size_t ReadAt(std::FILE* file, long offset, unsigned char* out, std::size_t count) {
  // A failed seek counts as nothing read.
  if (std::fseek(file, offset, SEEK_SET) != 0) return 0;
  return std::fread(out, 1, count, file);
}

// A plausible MPEG audio frame header: sync, known version, layer, bit rate and sample rate.
bool IsMpegFrameHeader(const unsigned char* h) {
  // 0xFF and the top three bits of the second byte form the 11-bit frame sync.
  if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return false;
  const int version = (h[1] >> 3) & 3;
  const int layer = (h[1] >> 1) & 3;
  const int bitrate = h[2] >> 4;
  const int sampleRate = (h[2] >> 2) & 3;
  // Version 1, layer 0, bit rate index 15 and sample rate index 3 are the reserved values of an
  // MPEG audio header, so any of them refuses the header.
  return version != 1 && layer != 0 && bitrate != 15 && sampleRate != 3;
}

// MP3: optional ID3v2 tags, optional zero padding, then a frame header.
bool LooksLikeMp3(std::FILE* file) {
  long offset = 0;
  unsigned char head[10];
  // Tags may follow one another; each is skipped in turn until the bytes at offset no longer start
  // with ID3.
  while (ReadAt(file, offset, head, 10) == 10 && std::memcmp(head, "ID3", 3) == 0) {
    // The tag size is syncsafe, seven bits a byte, so a set top bit refuses the file.
    if ((head[6] | head[7] | head[8] | head[9]) & 0x80) return false;
    // Size bytes 00 00 02 01 give (2 << 7) | 1 = 257; offset moves by 10 + 257, plus 10 more when
    // flag 0x10 marks a footer.
    const long size = (static_cast<long>(head[6]) << 21) | (head[7] << 14) | (head[8] << 7) | head[9];
    offset += 10 + size + ((head[5] & 0x10) ? 10 : 0);
  }
  unsigned char block[4096];
  // Each block starts 3 bytes before the previous one ended, at the first byte not yet tried as a
  // header start; the zeros looked at stop after Mp3PaddingLimit bytes.
  for (long scanned = 0; scanned < Mp3PaddingLimit; scanned += sizeof(block) - 3) {
    const std::size_t got = ReadAt(file, offset + scanned, block, sizeof(block));
    if (got < 4) return false;
    std::size_t i = 0;
    while (i + 4 <= got && block[i] == 0) ++i;
    // The first nonzero byte must start a frame header; any other byte refuses the file.
    if (i + 4 <= got) return IsMpegFrameHeader(block + i);
    // A short block with only zeros means the file ended before any frame.
    if (got < sizeof(block)) return false;
  }
  return false;
}
}  // namespace

SoundFileKind SniffSoundFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return SoundFileUnknown;
  // Zero-filled, so a short read compares against zeros rather than stale bytes.
  unsigned char head[512] = {};
  const std::size_t got = ReadAt(file, 0, head, sizeof(head));
  SoundFileKind kind = SoundFileUnknown;
  if (got >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0) {
    kind = SoundFileWav;
  } else if (got >= 4 && std::memcmp(head, "OggS", 4) == 0) {
    // The first page holds the identification header of the first stream.
    const std::string_view page(reinterpret_cast<const char*>(head), got);
    // The whole first 512 bytes are searched, not the header's exact position.
    if (page.find("OpusHead") != std::string_view::npos) kind = SoundFileOpus;
    else if (page.find("\x01vorbis") != std::string_view::npos) kind = SoundFileVorbis;
  } else if (LooksLikeMp3(file)) {
    kind = SoundFileMp3;
  }
  std::fclose(file);
  return kind;
}

int OpenSoundFile(const std::string& path, SoundDecoder* decoder) {
  *decoder = SoundDecoder();
  int opened = -1;
  switch (SniffSoundFile(path)) {
    case SoundFileWav: opened = OpenWavFile(path, decoder); break;
    case SoundFileVorbis: opened = OpenVorbisFile(path, decoder); break;
    case SoundFileOpus: opened = OpenOpusFile(path, decoder); break;
    case SoundFileMp3: opened = OpenMp3File(path, decoder); break;
    case SoundFileUnknown: break;
  }
  // Rates are bounded here for every format; an opened decoder out of range is closed before -1 is
  // returned.
  if (opened == 0 && (decoder->rate < MinSoundRate || decoder->rate > MaxSoundRate)) {
    CloseSoundDecoder(decoder);
    return -1;
  }
  return opened;
}

void OpenMemorySource(const std::vector<float>* pcm, int rate, SoundDecoder* decoder) {
  *decoder = SoundDecoder();
  decoder->kind = DecoderMemory;
  decoder->rate = rate;
  // Only the pointer is kept: the vector must outlive the decoder and keep its contents.
  decoder->pcm = pcm;
  // The samples are interleaved stereo, two floats a frame; an odd last float is never read.
  decoder->totalFrames = static_cast<std::int64_t>(pcm->size() / 2);
}

int ReadSoundDecoder(SoundDecoder* decoder, float* out, int frames) {
  if (frames <= 0) return 0;
  switch (decoder->kind) {
    case DecoderMemory: {
      // The max keeps a position past the end from giving a negative count.
      const std::int64_t left = std::max<std::int64_t>(0, decoder->totalFrames - decoder->position);
      const int count = static_cast<int>(std::min<std::int64_t>(frames, left));
      std::copy_n(decoder->pcm->data() + 2 * decoder->position, 2 * count, out);
      decoder->position += count;
      return count;
    }
    case DecoderVorbis: return ReadVorbis(decoder, out, frames);
    case DecoderOpus: return ReadOpus(decoder, out, frames);
    case DecoderMp3: return ReadMp3(decoder, out, frames);
    case DecoderWav: return ReadWav(decoder, out, frames);
    default: return 0;
  }
}

// A memory source sought past its end simply has nothing more to read.
int SeekSoundDecoder(SoundDecoder* decoder, std::int64_t frame) {
  if (frame < 0) return -1;
  switch (decoder->kind) {
    // Clamping to the end makes the next read return 0.
    case DecoderMemory: decoder->position = std::min(frame, decoder->totalFrames); return 0;
    case DecoderVorbis: return SeekVorbis(decoder, frame);
    case DecoderOpus: return SeekOpus(decoder, frame);
    case DecoderMp3: return SeekMp3(decoder, frame);
    case DecoderWav: return SeekWav(decoder, frame);
    default: return -1;
  }
}

std::int64_t DecodeUpTo(SoundDecoder* decoder, std::vector<float>* pcm, std::int64_t maxFrames) {
  constexpr std::int64_t ChunkFrames = 4096;
  std::int64_t added = 0;
  // Room is reserved only when the length is known, capped by maxFrames: 10000 known frames with
  // maxFrames 4096 reserve 8192 floats.
  if (decoder->totalFrames > 0)
    pcm->reserve(pcm->size() + 2 * static_cast<std::size_t>(std::min(decoder->totalFrames, maxFrames)));
  while (added < maxFrames) {
    const std::size_t at = pcm->size();
    const int chunk = static_cast<int>(std::min(ChunkFrames, maxFrames - added));
    // The vector grows by a full chunk and is cut back to what was read, so it never keeps
    // unwritten samples; a read of 0 ends the loop.
    pcm->resize(at + 2 * static_cast<std::size_t>(chunk));
    const int got = ReadSoundDecoder(decoder, pcm->data() + at, chunk);
    pcm->resize(at + 2 * static_cast<std::size_t>(got));
    if (got == 0) break;
    added += got;
  }
  return added;
}

void CloseSoundDecoder(SoundDecoder* decoder) {
  switch (decoder->kind) {
    case DecoderVorbis: CloseVorbis(decoder); break;
    case DecoderOpus: CloseOpus(decoder); break;
    case DecoderMp3: CloseMp3(decoder); break;
    case DecoderWav: CloseWav(decoder); break;
    default: break;
  }
  *decoder = SoundDecoder();
}
