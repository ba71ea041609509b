// Stereo folds of multichannel sound.
#include "platform/sdl/sound_downmix.h"

#include <algorithm>
#include <cmath>

namespace {
// -3 dB is 1/sqrt(2) in amplitude; -6 dB is taken as an amplitude of 0.5.
constexpr float Minus3Db = 0.70710678f;
constexpr float Minus6Db = 0.5f;

// Both gains start at zero, so SpeakerOther feeds neither side and a one-sided role feeds only its
// own side.
void RoleGains(SpeakerRole role, float* left, float* right) {
  *left = 0.0f;
  *right = 0.0f;
  switch (role) {
    case SpeakerFrontLeft: *left = 1.0f; break;
    case SpeakerFrontRight: *right = 1.0f; break;
    case SpeakerCentre:
    case SpeakerBackCentre: *left = *right = Minus3Db; break;
    case SpeakerLfe: *left = *right = Minus6Db; break;
    case SpeakerBackLeft:
    case SpeakerSideLeft:
    case SpeakerFrontLeftOfCentre: *left = Minus3Db; break;
    case SpeakerBackRight:
    case SpeakerSideRight:
    case SpeakerFrontRightOfCentre: *right = Minus3Db; break;
    case SpeakerOther: break;
  }
}
}  // namespace

// The gains come from RoleGains and are then divided by the larger of the two column sums, so no
// output can pass full scale while every input stays within -1..1.
StereoDownmix DownmixForRoles(const SpeakerRole* roles, int channels) {
  StereoDownmix mix;
  // An out-of-range count leaves channels at 0 and every gain at zero, so both downmix loops write
  // silence.
  if (channels <= 0 || channels > MaxDownmixChannels) return mix;
  mix.channels = channels;
  // A single channel skips roles and scaling: full gain to both sides, and roles is never read.
  if (channels == 1) {
    mix.left[0] = mix.right[0] = 1.0f;
    return mix;
  }
  float leftSum = 0.0f;
  float rightSum = 0.0f;
  for (int c = 0; c < channels; ++c) {
    RoleGains(roles[c], &mix.left[c], &mix.right[c]);
    leftSum += mix.left[c];
    rightSum += mix.right[c];
  }
  // The floor of 1 keeps a plain stereo pair at unit gain. For 5.1 (L C R BL BR LFE) the left sum
  // is 1 + 0.707 + 0.707 + 0.5 = 2.914, so the scale is about 0.343 and front left ends near
  // 0.343.
  const float scale = 1.0f / std::max({leftSum, rightSum, 1.0f});
  for (int c = 0; c < channels; ++c) {
    mix.left[c] *= scale;
    mix.right[c] *= scale;
  }
  return mix;
}

StereoDownmix VorbisDownmix(int channels) {
  // Row n is the channel order for n channels. Row 0 is never read, and entries past n in a row
  // are never read.
  static const SpeakerRole Orders[9][8] = {
      {},
      {SpeakerCentre},
      {SpeakerFrontLeft, SpeakerFrontRight},
      {SpeakerFrontLeft, SpeakerCentre, SpeakerFrontRight},
      {SpeakerFrontLeft, SpeakerFrontRight, SpeakerBackLeft, SpeakerBackRight},
      {SpeakerFrontLeft, SpeakerCentre, SpeakerFrontRight, SpeakerBackLeft, SpeakerBackRight},
      {SpeakerFrontLeft, SpeakerCentre, SpeakerFrontRight, SpeakerBackLeft, SpeakerBackRight,
       SpeakerLfe},
      {SpeakerFrontLeft, SpeakerCentre, SpeakerFrontRight, SpeakerSideLeft, SpeakerSideRight,
       SpeakerBackCentre, SpeakerLfe},
      {SpeakerFrontLeft, SpeakerCentre, SpeakerFrontRight, SpeakerSideLeft, SpeakerSideRight,
       SpeakerBackLeft, SpeakerBackRight, SpeakerLfe},
  };
  if (channels <= 0 || channels > MaxDownmixChannels) return DownmixForRoles(nullptr, 0);
  SpeakerRole roles[MaxDownmixChannels];
  // Past 8 channels, only channels 0 and 1 get roles. The rest are SpeakerOther and are dropped,
  // so the sums are 1 and the pair passes unscaled.
  for (int c = 0; c < channels; ++c)
    roles[c] = channels <= 8 ? Orders[channels][c]
                             : (c == 0 ? SpeakerFrontLeft : c == 1 ? SpeakerFrontRight : SpeakerOther);
  return DownmixForRoles(roles, channels);
}

StereoDownmix WavDownmix(int channels, std::uint32_t channelMask) {
  // WAVEFORMATEXTENSIBLE's speaker bits, lowest first.
  static const SpeakerRole MaskRoles[] = {
      SpeakerFrontLeft, SpeakerFrontRight, SpeakerCentre, SpeakerLfe, SpeakerBackLeft,
      SpeakerBackRight, SpeakerFrontLeftOfCentre, SpeakerFrontRightOfCentre, SpeakerBackCentre,
      SpeakerSideLeft, SpeakerSideRight};
  // Entry n is the mask used for n channels when the file gives none.
  static const std::uint32_t DefaultMasks[9] = {0, 0x4, 0x3, 0x7, 0x33, 0x37, 0x3F, 0x13F, 0x63F};
  if (channels <= 0 || channels > MaxDownmixChannels) return DownmixForRoles(nullptr, 0);
  if (channels == 1) {
    const SpeakerRole mono = SpeakerCentre;
    return DownmixForRoles(&mono, 1);
  }
  std::uint32_t mask = channelMask;
  // A non-zero mask is used as given, even when its count of set bits differs from the channel
  // count.
  if (mask == 0 && channels <= 8) mask = DefaultMasks[channels];
  SpeakerRole roles[MaxDownmixChannels];
  int c = 0;
  // Channels take the set bits in ascending order, and the loop stops once every channel has a
  // role, so surplus bits are ignored.
  for (int bit = 0; bit < 32 && c < channels; ++bit) {
    if (!(mask & (std::uint32_t{1} << bit))) continue;
    // Bits with no MaskRoles entry map to SpeakerOther.
    roles[c++] = bit < static_cast<int>(sizeof MaskRoles / sizeof MaskRoles[0]) ? MaskRoles[bit]
                                                                              : SpeakerOther;
  }
  // Channels beyond the mask's set bits stay silent.
  for (; c < channels; ++c) roles[c] = SpeakerOther;
  // With no mask and more than 8 channels, the mask stayed 0 and every role is SpeakerOther, so
  // the first two become the front pair.
  if (channelMask == 0 && channels > 8) {
    roles[0] = SpeakerFrontLeft;
    roles[1] = SpeakerFrontRight;
  }
  return DownmixForRoles(roles, channels);
}

// in holds frames * mix.channels samples and out holds 2 * frames.
void DownmixInterleaved(const StereoDownmix& mix, const float* in, long frames, float* out) {
  const int channels = mix.channels;
  for (long i = 0; i < frames; ++i) {
    const float* frame = in + static_cast<long>(channels) * i;
    float left = 0.0f;
    float right = 0.0f;
    for (int c = 0; c < channels; ++c) {
      left += mix.left[c] * frame[c];
      right += mix.right[c] * frame[c];
    }
    out[2 * i] = left;
    out[2 * i + 1] = right;
  }
}

// Each of the mix.channels planes must hold at least frames samples.
void DownmixPlanar(const StereoDownmix& mix, const float* const* planes, long frames, float* out) {
  const int channels = mix.channels;
  for (long i = 0; i < frames; ++i) {
    float left = 0.0f;
    float right = 0.0f;
    for (int c = 0; c < channels; ++c) {
      left += mix.left[c] * planes[c][i];
      right += mix.right[c] * planes[c][i];
    }
    out[2 * i] = left;
    out[2 * i + 1] = right;
  }
}
