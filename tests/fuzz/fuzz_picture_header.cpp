// Arbitrary bytes as a picture file through the header reader and the refusal rules; a DDS or TGA
// file that passes them is decoded too, by our own decoder.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_work_folder.h"
#include "platform/common/dds_picture.h"
#include "platform/common/tga_picture.h"
#include "platform/picture_size.h"

namespace {

// The same bytes as the file, read in pieces from just after the header: the header check saw the
// whole top-level image in the file, so every read is there and no piece is larger than promised.
void DecodeDds(const PictureHeader& header, const uint8_t* data, size_t size) {
  const auto bytes = static_cast<std::int64_t>(size);
  const DdsLayout layout = ReadDdsLayout(data, bytes, bytes);
  if (!layout.sized || layout.width != header.width || layout.height != header.height ||
      layout.refusal != nullptr)
    __builtin_trap();
  std::vector<std::uint32_t> pixels(static_cast<size_t>(layout.width * layout.height));
  std::int64_t at = DdsHeaderBytes;
  const DdsReader read = [&](unsigned char* out, std::int64_t count) {
    if (count <= 0 || count > DdsPieceBytes || count > bytes - at) __builtin_trap();
    std::memcpy(out, data + at, static_cast<size_t>(count));
    at += count;
    return true;
  };
  if (!DecodeDdsImage(layout, read, pixels.data(), layout.width)) __builtin_trap();
  if (at - DdsHeaderBytes != layout.imageBytes) __builtin_trap();
}

// The same bytes as the file: the layout reads within the file, the decoder within the map and
// pixels the layout names, in pieces no larger than promised. A decode may fail (run-length data
// ending early, an index outside the map) but writes only the picture's pixels.
void DecodeTga(const PictureHeader& header, const uint8_t* data, size_t size) {
  const auto bytes = static_cast<std::int64_t>(size);
  std::int64_t from = 0;
  std::int64_t to = bytes;
  const TgaReader read = [&](std::int64_t offset, unsigned char* out, std::int64_t count) {
    if (count <= 0 || count > TgaPieceBytes || offset < from || offset > to - count)
      __builtin_trap();
    std::memcpy(out, data + offset, static_cast<size_t>(count));
    return true;
  };
  const TgaLayout layout = ReadTgaLayout(read, bytes);
  if (!layout.sized || layout.width != header.width || layout.height != header.height ||
      !layout.refusal.empty())
    __builtin_trap();
  from = layout.mapOffset;
  to = layout.mapOffset + layout.dataBytes;
  if (to > bytes) __builtin_trap();
  std::vector<std::uint32_t> pixels(static_cast<size_t>(layout.width * layout.height));
  std::string failure;
  if (!DecodeTgaImage(layout, read, pixels.data(), layout.width, &failure) && failure.empty())
    __builtin_trap();
}

}  // namespace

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
  const std::string refusal = PictureRefusal(header, DefaultMaxTextureSide, DefaultMaxTextureSide);
  if (refusal.empty() && header.format == PictureFormat::Dds) DecodeDds(header, data, size);
  if (refusal.empty() && header.format == PictureFormat::Tga) DecodeTga(header, data, size);
  return 0;
}
