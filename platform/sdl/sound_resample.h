// Resampling of interleaved stereo float to the device rate with libswresample (internal to the
// sound module). Output frame k of a fresh resampler is input time k * fromRate / toRate, so a
// play resampled from frame F starts exactly at F.
#pragma once
#include <vector>

struct SwrContext;

// A resampler from fromRate to toRate; nullptr when it cannot be made.
SwrContext* OpenResampler(int fromRate, int toRate);
// All of `in` resampled into *out (replacing it); 0, or -1 when no resampler can be made.
int ResampleWhole(const std::vector<float>& in, int fromRate, int toRate, std::vector<float>* out);
