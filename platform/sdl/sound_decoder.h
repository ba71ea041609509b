// Sound sources of the SDL backend: every decoder gives stereo float frames at the file's own rate.
// Internal to platform/sdl (the sound module and its tests); no SDL or codec types.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Rates a sound file may have; others are refused as broken.
constexpr int MinSoundRate = 1000;
constexpr int MaxSoundRate = 384000;

enum SoundDecoderKind { DecoderNone, DecoderMemory, DecoderVorbis, DecoderOpus, DecoderMp3, DecoderWav };

// One open source. A memory source reads `pcm`, which its owner keeps alive and unchanged while open.
struct SoundDecoder {
  int kind = DecoderNone;
  int rate = 0;                   // frames per second of the file (Opus: 48000; chained Vorbis: the first link's)
  std::int64_t totalFrames = -1;  // frames in the file; -1 when the file does not say
  std::int64_t position = 0;      // next frame of a memory source
  const std::vector<float>* pcm = nullptr;  // interleaved stereo, memory sources only
  void* library = nullptr;  // the Vorbis decoder's own state, OggOpusFile*, mpg123_handle* or the WAV reader
};

// What a file's first bytes say it is (it may still fail to decode).
enum SoundFileKind { SoundFileUnknown, SoundFileWav, SoundFileVorbis, SoundFileOpus, SoundFileMp3 };
SoundFileKind SniffSoundFile(const std::string& path);

// Opens a WAV, Ogg Vorbis, Ogg Opus or MP3 file; 0, or -1 when it is none of them, is unreadable
// or has a rate outside MinSoundRate..MaxSoundRate.
int OpenSoundFile(const std::string& path, SoundDecoder* decoder);
// A memory source over `pcm` (interleaved stereo) at `rate`.
void OpenMemorySource(const std::vector<float>* pcm, int rate, SoundDecoder* decoder);
// Reads up to `frames` stereo frames into out; the count read, 0 at the end (and after an error).
int ReadSoundDecoder(SoundDecoder* decoder, float* out, int frames);
// Moves to frame `frame` of the file, exact to the frame; 0, or -1 when the file cannot go there.
int SeekSoundDecoder(SoundDecoder* decoder, std::int64_t frame);
// Reads from the current position into *pcm until the end or `maxFrames` frames; the frames added.
std::int64_t DecodeUpTo(SoundDecoder* decoder, std::vector<float>* pcm, std::int64_t maxFrames);
// Closes the source; closing a closed one does nothing.
void CloseSoundDecoder(SoundDecoder* decoder);

// The decoders behind these, one file each. Open returns 0 or -1; Read/Seek as above.
int OpenWavFile(const std::string& path, SoundDecoder* decoder);
int ReadWav(SoundDecoder* decoder, float* out, int frames);
int SeekWav(SoundDecoder* decoder, std::int64_t frame);
void CloseWav(SoundDecoder* decoder);
int OpenVorbisFile(const std::string& path, SoundDecoder* decoder);
int ReadVorbis(SoundDecoder* decoder, float* out, int frames);
int SeekVorbis(SoundDecoder* decoder, std::int64_t frame);
void CloseVorbis(SoundDecoder* decoder);
int OpenOpusFile(const std::string& path, SoundDecoder* decoder);
int ReadOpus(SoundDecoder* decoder, float* out, int frames);
int SeekOpus(SoundDecoder* decoder, std::int64_t frame);
void CloseOpus(SoundDecoder* decoder);
int OpenMp3File(const std::string& path, SoundDecoder* decoder);
int ReadMp3(SoundDecoder* decoder, float* out, int frames);
int SeekMp3(SoundDecoder* decoder, std::int64_t frame);
void CloseMp3(SoundDecoder* decoder);
