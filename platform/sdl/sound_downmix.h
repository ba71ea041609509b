// Folding a file's channels to the stereo every sound decoder gives. Internal to platform/sdl.
#pragma once
#include <cstdint>

// Most channels a downmix has coefficients for; channels past it are dropped.
constexpr int MaxDownmixChannels = 256;

// Where one channel of a file is meant to sound.
enum SpeakerRole {
  SpeakerFrontLeft, SpeakerFrontRight, SpeakerCentre, SpeakerLfe, SpeakerBackLeft, SpeakerBackRight,
  SpeakerFrontLeftOfCentre, SpeakerFrontRightOfCentre, SpeakerBackCentre, SpeakerSideLeft,
  SpeakerSideRight, SpeakerOther
};

// Gains from each channel to the left and right outputs.
struct StereoDownmix {
  int channels = 0;
  float left[MaxDownmixChannels] = {};
  float right[MaxDownmixChannels] = {};
};

// The fold of channels with these roles: mono to both sides; front pair as it is; centre and
// surrounds at -3 dB and LFE at -6 dB (ITU-R BS.775), scaled so that no output can pass full
// scale; channels of no known role dropped. 0 or more than MaxDownmixChannels channels: all silent.
StereoDownmix DownmixForRoles(const SpeakerRole* roles, int channels);
// The fold of a Vorbis (and Opus family 1) stream of `channels`, in its defined channel order;
// past 8 channels only the first two are kept, as left and right.
StereoDownmix VorbisDownmix(int channels);
// The fold of a WAV file: its channel mask's speakers in bit order, or, with no mask (0), the
// usual order of that channel count (1: mono, 2: stereo, 3: L R C, 4: quad, 5: L R C BL BR,
// 6: 5.1, 7: 6.1, 8: 7.1); channels past the mask's bits are dropped.
StereoDownmix WavDownmix(int channels, std::uint32_t channelMask);
// Folds `frames` frames of interleaved samples (mix.channels a frame) into interleaved stereo.
void DownmixInterleaved(const StereoDownmix& mix, const float* in, long frames, float* out);
// The same from one plane per channel.
void DownmixPlanar(const StereoDownmix& mix, const float* const* planes, long frames, float* out);
