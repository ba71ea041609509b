// Arbitrary bytes as a picture file through the header reader and the refusal rules.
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
  const PictureHeader header = ReadPictureHeaderFile(name);
  if (header.width < 0 || header.height < 0 || header.width > 0xFFFFFFFFLL || header.height > 0xFFFFFFFFLL ||
      header.workBytes < 0 || header.workBytes > (std::int64_t{1} << 62) ||
      (header.sized && header.format == PictureFormat::Unknown))
    __builtin_trap();
  PictureRefusal(header, DefaultMaxTextureSide, DefaultMaxTextureSide);
  return 0;
}
