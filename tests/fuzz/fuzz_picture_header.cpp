// Arbitrary bytes as a picture file through the header size reader and the refusal rule.
#include <cstdint>

#include "fuzz_work_folder.h"
#include "platform/picture_size.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnterFuzzFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte picks the name, so the TGA reader (chosen by extension) is reached too.
  const char* name = size > 0 && (data[0] & 1) ? "picture.tga" : "picture.png";
  WriteFuzzFile(name, data, size);
  std::int64_t width = -1;
  std::int64_t height = -1;
  if (ReadPictureHeaderSize(name, &width, &height)) {
    if (width < 0 || height < 0 || width > 0xFFFFFFFFLL || height > 0xFFFFFFFFLL) __builtin_trap();
    PictureSizeRefusal(width, height, DefaultMaxTextureSide, DefaultMaxTextureSide);
  }
  return 0;
}
