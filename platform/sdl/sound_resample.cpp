// Resampling to the device rate with libswresample.
extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <cstdint>

#include "platform/sdl/sound_resample.h"

// Both sides are packed stereo float, so only the rate changes. A non-positive rate fails before
// libswresample is called.
SwrContext* OpenResampler(int fromRate, int toRate) {
  if (fromRate <= 0 || toRate <= 0) return nullptr;
  SwrContext* context = nullptr;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  if (swr_alloc_set_opts2(&context, &stereo, AV_SAMPLE_FMT_FLT, toRate, &stereo, AV_SAMPLE_FMT_FLT,
                          fromRate, 0, nullptr) < 0 ||
      swr_init(context) < 0) {
    // swr_free releases a partly built context and sets the pointer to null.
    swr_free(&context);
    return nullptr;
  }
  return context;
}

int ResampleWhole(const std::vector<float>& in, int fromRate, int toRate, std::vector<float>* out) {
  SwrContext* context = OpenResampler(fromRate, toRate);
  if (!context) return -1;
  const int inFrames = static_cast<int>(in.size() / 2);
  // The estimate covers inFrames plus whatever the filter buffers; 64 spare frames leave room for
  // the drain.
  const int room = swr_get_out_samples(context, inFrames) + 64;
  out->assign(2 * static_cast<std::size_t>(room), 0.0f);
  uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(out->data())};
  const uint8_t* inPlanes[1] = {reinterpret_cast<const uint8_t*>(in.data())};
  // Empty input passes null planes. An error counts as no output, and 0 is still returned.
  int made = swr_convert(context, outPlanes, room, inFrames > 0 ? inPlanes : nullptr, inFrames);
  if (made < 0) made = 0;
  // No input drains what the filter still holds.
  outPlanes[0] = reinterpret_cast<uint8_t*>(out->data() + 2 * made);
  // The drain writes after the frames already made, into the room that is left.
  const int drained = swr_convert(context, outPlanes, room - made, nullptr, 0);
  if (drained > 0) made += drained;
  // The result is trimmed to the frames actually produced.
  out->resize(2 * static_cast<std::size_t>(made));
  swr_free(&context);
  return 0;
}
