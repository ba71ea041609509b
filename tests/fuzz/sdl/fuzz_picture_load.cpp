// Arbitrary bytes as a picture file through the whole load: opened, header read and checked, then
// decoded by the format's decoder on the real backend, as LoadPicture does. A decode runs when its
// reservation fits the workers' budget (as on a worker with nothing else underway), so the limits
// in flags/picture_load, set from that budget, catch any decode that holds more than it reserved:
// no block above DecodeBytesBudget (128 MB), and a resident size within the budget, ASan's
// quarantine (256 MB) and the fuzzer's own (about 120 MB), with room (800 MB in all). SDL's
// allocator is left to the C library, so that every block is seen by the limits.
#include <SDL_image.h>

#include <cstdint>

#include "tests/fuzz/fuzz_work_folder.h"
#include "platform/sdl/picture_decode.h"
#include "platform/sdl/picture_load.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnterFuzzWorkFolder();
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG | IMG_INIT_TIF);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte picks the name, so the TGA decoder (chosen by extension) is reached too.
  const char* name = size > 0 && (data[0] & 1) ? "picture.tga" : "picture.png";
  WriteFuzzFile(name, data, size);
  OpenedPicture opened = OpenPicture(name, DefaultMaxTextureSide, DefaultMaxTextureSide);
  if (opened.decodeBytes < 0 || opened.decodeBytes > MaxDecodeBytes ||
      (opened.file != nullptr) == !opened.refusal.empty())
    __builtin_trap();
  if (opened.decodeBytes > DecodeBytesBudget) {
    CloseOpenedPicture(&opened);
    return 0;
  }
  DecodedPicture picture = DecodeOpenedPicture(&opened);
  if (picture.surface) {
    const SDL_Surface* s = picture.surface;
    if (s->format->BytesPerPixel != 4 || s->pitch < s->w * 4) __builtin_trap();
    SDL_FreeSurface(picture.surface);
  }
  return 0;
}
